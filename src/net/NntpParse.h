#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

// What the news server's answers carry, parsed. Article numbers are 64-bit: large servers are
// past 2^31. A number that is no decimal reads as 0.

// One overview ("XOVER") line.
struct TNntpOverview {
  int64_t Number = 0;
  std::string Subject;
  std::string From;
  double Date = 0;  // local date-time; 0 when the date is unreadable
  std::string MessageId;
  std::string References;
  int64_t Bytes = 0;
  int64_t Lines = 0;
  std::string Extra;  // whatever follows the eighth tab

  // Tab, backspace, tab counts as one tab; fields split at tabs.
  static TNntpOverview Parse(std::string_view line);
  // The bare address of a From field: "Name <addr>" and the old "addr (Name)" give addr.
  static std::string SenderAddress(std::string_view from);
};

// One line of "LIST" or "NEWGROUPS": "name high low flag".
struct TNntpGroupLine {
  std::string Name;
  int64_t High = 0;
  int64_t Low = 0;
  std::string Rest;

  static TNntpGroupLine Parse(std::string_view line);
};

// The numbers of a group selection's reply text: "count low high group".
struct TNntpGroupState {
  int64_t Count = 0;
  int64_t Low = 0;
  int64_t High = 0;

  static TNntpGroupState Parse(std::string_view text);
};

// A decimal number, blanks around it ignored; 0 when it is none or does not fit.
int64_t NntpNumber(std::string_view text);

// An RFC 5322 date-time ("Tue, 02 Jan 2024 10:00:00 -0500 (EST)"): the zone's offset is
// honoured, a comment after it ignored; false when the text is no such date.
bool ParseNntpDate(std::string_view text, time_t& result);

// "yymmdd hhnnss GMT" for "NEWGROUPS": the local date-time given, as Greenwich time.
std::string NewGroupsDate(double localTime);
