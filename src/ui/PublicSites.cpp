#include "ui/PublicSites.h"

// Returns the fixed tables of public FTP and HTTP site groups for the Favorites menus. Each table
// is a function-local static, built once on first call and returned by reference. Names and URLs
// are string literals, so pointers to them stay valid for the whole run.
const std::vector<TSiteGroup>& PublicFtpSites() {
  // C++ builds a function-local static once, on first call, even when several threads call at the
  // same time.
  static const std::vector<TSiteGroup> groups = {
      {"Software Makers",
       {{"GNU Project", "ftp://ftp.gnu.org/gnu/"},
        {"ISC (BIND, DHCP)", "ftp://ftp.isc.org/isc/"},
        {"X.Org", "ftp://ftp.x.org/pub/"},
        {"OpenBSD", "ftp://ftp.openbsd.org/pub/OpenBSD/"},
        {"NetBSD", "ftp://ftp.netbsd.org/pub/NetBSD/"},
        {"FreeBSD", "ftp://ftp.freebsd.org/pub/FreeBSD/"}}},
      {"Linux Distributions",
       {{"Slackware", "ftp://ftp.slackware.com/pub/slackware/"},
        {"Debian (FAU mirror)", "ftp://ftp.fau.de/debian/"},
        {"Ubuntu (SWITCH mirror)", "ftp://mirror.switch.ch/mirror/ubuntu/"},
        {"Fedora (HEAnet mirror)", "ftp://ftp.heanet.ie/pub/fedora/"},
        {"Arch Linux (FAU mirror)", "ftp://ftp.fau.de/archlinux/"},
        {"openSUSE (FAU mirror)", "ftp://ftp.fau.de/opensuse/"}}},
      {"CPAN Mirrors",
       {{"Europe - Finland (FUNET)", "ftp://ftp.funet.fi/pub/languages/perl/CPAN/"},
        {"Europe - Germany (FAU)", "ftp://ftp.fau.de/cpan/"},
        {"Europe - Ireland (HEAnet)", "ftp://ftp.heanet.ie/mirrors/ftp.perl.org/pub/CPAN/"},
        {"Asia - Japan (JAIST)", "ftp://ftp.jaist.ac.jp/pub/CPAN/"},
        {"Oceania - Australia (AARNet)", "ftp://mirror.aarnet.edu.au/pub/CPAN/"}}},
  };
  // The same vector is returned on every call, so callers may keep the reference.
  return groups;
}

// Uses the same scheme for HTTP: a single group, built on first call and shared afterwards.
const std::vector<TSiteGroup>& PublicHttpSites() {
  static const std::vector<TSiteGroup> groups = {
      {"Software Downloads",
       {{"GNU Project", "https://ftp.gnu.org/gnu/"},
        {"Linux Kernel", "https://cdn.kernel.org/pub/linux/kernel/"},
        {"Qt", "https://download.qt.io/official_releases/"},
        {"GNOME Sources", "https://download.gnome.org/sources/"},
        {"KDE", "https://download.kde.org/stable/"},
        {"Debian CD Images", "https://cdimage.debian.org/debian-cd/current/"}}},
  };
  return groups;
}
