/*
 * Keeps the scalar options in one X-macro list, so every place that needs them expands the same
 * entries. The user passes three macros, one per kind, and gets one expansion per entry in list
 * order. A use that needs only one kind can define the other two to expand to nothing. Adding,
 * removing or reordering an entry here changes every expansion at once, including the order in
 * which the file is written.
 */
#pragma once

// Every scalar setting of options.xml, in the order it is written, with its default.
// I: integer, B: boolean, S: text. The text defaults that depend on the machine (the
// download directory) are filled in at run time. The defaults only fill settings a file lacks:
// a file that has them keeps its values.

// The archives, disk images, packages and videos Linux users fetch.
inline constexpr const char* kDefaultMonitorExt =
    ".zip,.exe,.rar,.ace,.tar,.tar.gz,.tgz,.tar.xz,.xz,.bz2,.zst,.7z,.deb,.rpm,.iso,.img,"
    ".AppImage,.flatpak,.run,.bin,.nzb,.mp4,.mkv";

#define MORVEX_SCALAR_OPTIONS(I, B, S) \
  I(MaxWebSpeed, 0)                    \
  I(MaxWebFiles, 3)                    \
  B(WebSpeedLimit, false)              \
  I(MaxFtpSpeed, 0)                    \
  I(MaxFtpFiles, 3)                    \
  B(FtpSpeedLimit, false)              \
  I(MaxNntpSpeed, 0)                   \
  I(MaxNntpFiles, 3)                   \
  B(NntpSpeedLimit, false)             \
  B(UseRobin, false)                   \
  S(DownloadDir, "")                   \
  B(DownloadHide, true)                \
  S(AnonEmail, "morvex@example.com")   \
  I(HttpSplit, 3)                      \
  I(HttpMinSplit, 200000)              \
  I(LimitHistory, 2000)                \
  I(LimitLog, 0)                       \
  B(SaveHistory, true)                 \
  S(MonitorExt, kDefaultMonitorExt)    \
  I(HttpTimeOut, 20000)                \
  B(AvoidCollisions, true)             \
  S(UserAgent, "Morvex")               \
  B(UseCookies, true)                  \
  I(RetryDownload, 200)                \
  B(BinaryFirst, true)                 \
  B(UseLog, true)                      \
  B(DetailLog, false)                  \
  I(LogMaxSize, 10485760)              \
  B(StartMinimized, true)              \
  B(MinimizeTray, true)                \
  I(ThreadPriority, 3)                 \
  B(RetrieveDate, true)                \
  B(ProjectSound, false)               \
  B(MinimizeClose, true)               \
  I(DownloadSize, 0)                   \
  B(Filtering, true)                   \
  I(MainWidth, 400)                    \
  I(MainHeight, 600)                   \
  I(MainTop, 0)                        \
  I(MainLeft, 0)                       \
  B(MonitorExplorer, true)             \
  B(MonitorNetscape, true)             \
  B(MonitorClipboard, false)           \
  B(MonitorDisabled, false)            \
  S(MonitorIgnore, "")                 \
  B(MonitorPrompt, true)               \
  B(MonitorCtrl, false)                \
  B(HintsDisabled, false)              \
  B(HintsMinimized, true)              \
  B(AutoRestore, true)                 \
  B(AutoCloseMsg, true)                \
  B(MinimizeDone, false)               \
  I(DownloadPriority, 100)             \
  B(LaunchWindows, false)              \
  B(NoSound, false)                    \
  B(ShowGrids, true)                   \
  B(FtpPassive, true)                  \
  B(WebNoDialog, true)                 \
  B(HistoryNoProject, true)            \
  I(FtpTimeOut, 20000)                 \
  S(FtpAscii, ".txt,.htm,.html")       \
  B(ShowBar, true)                     \
  B(PopupExplorer, false)              \
  B(PopupNetscape, false)              \
  B(PopupOpera, false)                 \
  I(ErrorWait, 30)                     \
  S(ProjectHistory, "")                \
  B(PopupHeuristic, true)              \
  B(DropVisible, false)                \
  I(DropAlpha, 200)                    \
  I(DropTop, -1)                       \
  I(DropLeft, -1)                      \
  I(DropSize, -1)                      \
  I(AutoCloseDelay, 5)                 \
  I(RemotePort, 8080)                  \
  S(RemoteLogin, "TurnOver")           \
  S(RemotePassword, "TurnOver")        \
  S(RemoteTheme, "Default")            \
  B(RemoteEnable, false)               \
  S(RemotePhp, "")                     \
  B(PopEnable, false)                  \
  B(PopOthers, true)                   \
  B(PopMorvex, true)                   \
  B(PopNotify, true)                   \
  I(PopDelay, 5)                       \
  B(PopSpam, true)                     \
  B(PopDelete, true)                   \
  I(NntpTimeOut, 20000)                \
  S(NntpSpool, "")                     \
  I(FtpRetry, 100)                     \
  I(NntpRetry, 100)                    \
  I(NntpCycling, 30)                   \
  B(LargeIcons, false)                 \
  S(Language, "English")               \
  I(BarWidth, 100)                     \
  B(ConfHistory, true)                 \
  B(ConfProject, true)                 \
  B(ConfDown, true)
