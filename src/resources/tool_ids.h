#pragma once

#include "os/types.h"

// Find, the password generator, the password check and the expiry warning: dialogs, their
// controls and the find bar (5200 to 5299; their commands are in command_ids.h).

// The record dialog's "Generate..." button, beside the password field.
constexpr ULONG IDC_RECORD_GENERATE = 5206;

// The password generator.
constexpr ULONG IDD_GENERATOR = 5210;
constexpr ULONG IDC_GENERATOR_RESULT = 5211;
constexpr ULONG IDC_GENERATOR_AGAIN = 5212;
constexpr ULONG IDC_GENERATOR_LENGTH = 5213;
constexpr ULONG IDC_GENERATOR_UPPER = 5214;
constexpr ULONG IDC_GENERATOR_LOWER = 5215;
constexpr ULONG IDC_GENERATOR_DIGITS = 5216;
constexpr ULONG IDC_GENERATOR_SYMBOLS = 5217;
constexpr ULONG IDC_GENERATOR_LOOKALIKES = 5218;
constexpr ULONG IDC_GENERATOR_PHRASE = 5219;
constexpr ULONG IDC_GENERATOR_WORDS = 5207;
constexpr ULONG IDC_GENERATOR_STRENGTH = 5208;

// The password check.
constexpr ULONG IDD_PASSWORD_CHECK = 5220;
constexpr ULONG IDC_CHECK_LIST = 5221;
constexpr ULONG IDC_CHECK_SUMMARY = 5222;
constexpr ULONG IDC_CHECK_GOTO = 5223;

// The find bar under the pages.
constexpr ULONG IDW_FIND_BAR = 5230;
constexpr ULONG IDC_FIND_LABEL = 5231;
constexpr ULONG IDC_FIND_FIELD = 5232;
constexpr ULONG IDC_FIND_STATUS = 5233;

// The settings dialog's expiry warning.
constexpr ULONG IDC_SETTINGS_EXPIRYDAYS = 5240;
constexpr ULONG IDC_SETTINGS_EXPIRYGROUP = 5241;

// The main client's timer for the daily expiry warning.
constexpr ULONG IDT_EXPIRY_WARNING = 5250;
