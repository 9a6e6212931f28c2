#pragma once

#include "os/types.h"

// The dialog templates and their controls.

// Page configuration.
constexpr ULONG IDD_PAGE = 1100;
constexpr ULONG IDC_PAGE_NAME = 1101;
constexpr ULONG IDC_PAGE_DROPAREA = 1102; // "Drop .exe file here"
constexpr ULONG IDC_PAGE_ICON = 1103;
constexpr ULONG IDC_PAGE_COLUMNS = 1104;
constexpr ULONG IDC_PAGE_UP = 1105;
constexpr ULONG IDC_PAGE_SHOWHIDE = 1106;
constexpr ULONG IDC_PAGE_DOWN = 1107;
constexpr ULONG IDC_PAGE_COLUMNGROUP = 1108;
constexpr ULONG IDC_PAGE_DESCRIPTION = 1110;

// Record configuration.
constexpr ULONG IDD_RECORD = 1300;
constexpr ULONG IDC_RECORD_DESCRIPTION = 1302;
constexpr ULONG IDC_RECORD_USER = 1304;
constexpr ULONG IDC_RECORD_PASSWORD = 1306;
constexpr ULONG IDC_RECORD_SERIAL = 1308;
constexpr ULONG IDC_RECORD_URL = 1310;
constexpr ULONG IDC_RECORD_MEMO = 1312;
constexpr ULONG IDC_RECORD_ICON = 1314;
constexpr ULONG IDC_RECORD_ICONGROUP = 1315; // "Icon", the drop area
constexpr ULONG IDC_RECORD_EXPIRYGROUP = 1320;
constexpr ULONG IDC_RECORD_NOEXPIRY = 1321;
constexpr ULONG IDC_RECORD_DAY = 1322;
constexpr ULONG IDC_RECORD_MONTH = 1323;
constexpr ULONG IDC_RECORD_YEAR = 1324;
constexpr ULONG IDC_RECORD_TODAY = 1325;
constexpr ULONG IDC_RECORD_PLUS30 = 1326;
constexpr ULONG IDC_RECORD_MINUS30 = 1327;

// Added to the record and page dialogs: the password's Show toggle, the Browse buttons beside
// the drop areas, the page's program path.
constexpr ULONG IDC_RECORD_SHOWPASSWORD = 5510;
constexpr ULONG IDC_RECORD_BROWSEICON = 5511;
constexpr ULONG IDC_PAGE_BROWSE = 5512;
constexpr ULONG IDC_PAGE_PROGRAM = 5513;

// Pass-phrase prompt.
constexpr ULONG IDD_PASSPHRASE = 1400;
constexpr ULONG IDC_PASSPHRASE_ENTRY = 1411;

// The prompt for a pass phrase to be set, typed twice, and the label of the prompts that
// names the file.
constexpr ULONG IDD_NEWPASSPHRASE = 5500;
constexpr ULONG IDC_NEWPASS_FILE = 5501;
constexpr ULONG IDC_NEWPASS_FIRST = 5502;
constexpr ULONG IDC_NEWPASS_SECOND = 5503;
constexpr ULONG IDC_PASSPHRASE_FILE = 5504;

// Settings.
constexpr ULONG IDD_SETTINGS = 1420;
constexpr ULONG IDC_SETTINGS_PATH = 1422;
constexpr ULONG IDC_SETTINGS_USEPATH = 1423;
constexpr ULONG IDC_SETTINGS_PATHGROUP = 1424;
constexpr ULONG IDC_SETTINGS_GENERATIONS = 1425;
constexpr ULONG IDC_SETTINGS_GENERATIONSGROUP = 1426;

// Settings: the security group.
constexpr ULONG IDC_SETTINGS_SECURITYGROUP = 5110;
constexpr ULONG IDC_SETTINGS_CLIPBOARDSECONDS = 5111;
constexpr ULONG IDC_SETTINGS_LOCKMINUTES = 5112;
constexpr ULONG IDC_SETTINGS_LOCKWITHSCREEN = 5113;

// Pointers the dialogs show.
constexpr ULONG IDP_DEFAULT_RECORD_ICON = 40;
constexpr ULONG IDP_BLANK_ICON = 42;
constexpr ULONG IDP_APPLICATION_ICON = 100;
