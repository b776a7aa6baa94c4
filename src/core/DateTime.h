#pragma once

#include <cstdint>
#include <ctime>
#include <string>

// Date-time values are doubles: days since 1899-12-30 00:00 local time, with the time of day as
// the fraction (2.5 is 1900-01-01 12:00). They are wall-clock values, so a difference spanning
// a daylight-saving change is off by that change. Values before 1899-12-30 are not supported.

double Now();
double FromTimeT(time_t time);
// Goes through the calendar (mktime), so days of 23 or 25 hours come out right.
time_t ToTimeT(double value);

// Throws std::invalid_argument for a date that does not exist.
double EncodeDate(int year, int month, int day);
void DecodeDate(double value, int& year, int& month, int& day);

// Whole seconds between two values, whichever is the later one; the values are taken to the
// millisecond first, so 10 s computed in floating point cannot come out as 9.
int64_t SecondsBetween(double a, double b);

// The log's stamp: "dd/mm/yyyy hh:mm:ss".
std::string FormatLogTime(double value);
