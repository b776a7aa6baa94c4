#pragma once

#include <cstdint>
#include <string>

// What the popup killer knows of one top-level window of the desktop.
struct TPopupWindow {
  enum class TType { Normal, Dialog, Utility, Notification, Menu, Other };

  uint64_t Id = 0;
  std::string Class;  // the class part of WM_CLASS
  std::string Title;  // _NET_WM_NAME, else WM_NAME
  // The outer rectangle (frame included) in root coordinates.
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
  bool Viewable = false;   // mapped and shown
  bool Minimised = false;  // iconic or hidden
  bool OverrideRedirect = false;
  bool Transient = false;  // WM_TRANSIENT_FOR names another window
  TType Type = TType::Normal;
  bool AcceptsDelete = false;  // WM_PROTOCOLS lists WM_DELETE_WINDOW
};

// Why a window is taken for a popup: its size and place, or the title pattern it matched.
struct TPopupRule {
  bool Heuristic = false;
  std::string Pattern;  // lower-cased; empty for the heuristic

  bool operator==(const TPopupRule&) const = default;
};

// Which browsers are watched, and whether their windows are also judged by size and place.
struct TPopupFlags {
  bool Explorer = false;  // the Chromium family
  bool Netscape = false;  // the Firefox family
  bool Opera = false;
  bool Heuristic = false;

  bool AnyBrowser() const { return Explorer || Netscape || Opera; }
};
