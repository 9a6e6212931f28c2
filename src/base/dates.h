#pragma once

#include <string>
#include <string_view>

// A moment as a count of days since 30 December 1899, the time of day as the fraction.
using TDateTime = double;

bool IsLeapYear(int year);
int DaysInMonth(int year, int month); // 0 for a month outside 1..12
long long DaysFromCivil(long long year, unsigned month, unsigned day); // days from 1970-01-01

// False (and `result` untouched) for a date the calendar does not have, years 1 to 9999.
bool TryEncodeDate(int year, int month, int day, TDateTime& result);
// Raises EConvertError for a date the calendar does not have.
TDateTime EncodeDate(int year, int month, int day);
void DecodeDate(TDateTime value, int& year, int& month, int& day);

TDateTime Now();  // local date and time
TDateTime Date(); // today, midnight, local time

// The one short date format of the application ("yyyy/mm/dd" once start-up has set it).
// "yyyy", "yy", "mm", "m", "dd" and "d" stand for the date's parts; "/" for the date separator.
void SetShortDateFormat(const std::string& format);
const std::string& ShortDateFormat();
char DateSeparator();

std::string DateToStr(TDateTime value);
// Reads a date written in the short date format: year, month and day in the format's order,
// separated by the date separator, each part decimal digits (the month and day one or two, the
// year one to four, taken as written). Anything else fails; nothing is guessed.
bool TryStrToDate(std::string_view text, TDateTime& result);
TDateTime StrToDate(const std::string& text); // raises EConvertError
