/*
 * Declares the message table as one struct of std::string members with default initializers, so a
 * default-constructed TSMessages already holds a full set of texts before any language file is
 * read. Texts carry placeholders that their users fill: %d and %s for a number or a text, and
 * names between percent signs such as %url%, %count% or %name%. A translation must keep each
 * placeholder of a member, or the value meant for it has nowhere to go.
 */
#pragma once

#include <string>

// Only declared, since RegisterAll takes it by reference.
class TVnVarClass;

// Every text the program builds at run time, one member per message key, named as the key and
// holding its built-in English text. A language file replaces them through the message table;
// readers take the member at the moment they use it, so a new language shows at once.
struct TSMessages {
  // The trailing blank leaves room for what follows, and %d takes a number: with 2 it reads "Copy
  // (2) of ".
  std::string CopyOf = "Copy (%d) of ";
  std::string Rejected = ".incomplete";
  std::string DownAdded = "Download Added";
  std::string DownComplete = "Download Complete";
  std::string DownFailed = "Download Failed";
  std::string PopupKilled = "Popup Killed";
  std::string ProjComplete = "Project Complete";
  // These texts are numbered steps, with the number written into the text itself. The site, FTP
  // and news paths each count on from 2 after the shared step 1.
  std::string NewChoose = "1. Choose type of job";
  std::string NewUrl = "2. Enter URL and options";
  // The & marks the letter of the keyboard shortcut, as in PopupAll, PopupDownBy and PopupBanner.
  std::string NewFinish = "&Finish";
  std::string NewNext = "&Next";
  std::string NewSite = "2. Enter URL to start with";
  std::string NewSite2 = "3. Enter mask and what you want to retrieve";
  std::string NewSite3 = "4. Enter project name, destination, ...";
  std::string NewSite4 = "5. Specify the limits of the project";
  std::string NewSite5 = "6. Choose extensions you want to download";
  std::string NewSite6 = "7. Choose extensions you want to ignore";
  std::string NewErrorUrl = "Please specify a valid URL";
  std::string NewErrorCopy =
      "Please choose at least local copy, extracting emails or extracting links";
  std::string NewErrorPrj = "Please specify a name for this project";
  std::string NewErrorDir = "Please specify a directory to save the files of this project";
  std::string NewFtp = "2. Enter URL to start with";
  std::string NewFtp2 = "3. Enter project name, destination, ...";
  std::string NewFtp3 = "4. Specify the limits of the project";
  std::string NewFtp4 = "5. Choose extensions you want to download";
  std::string NewFtp5 = "6. Choose extensions you want to ignore";
  std::string NewErrorList = "Please choose at least local copy or list files";
  std::string NewNntp = "2. Choose groups you want to explore";
  std::string NewNntp2 = "3. Enter project name, destination, ...";
  std::string NewNntp3 = "4. Specify the limits of the project";
  std::string NewNoServer =
      "You must choose a server. If there isn't any, you must define one in the Options.";
  std::string NewNoGroup = "You must at least choose one group you want to download from.";
  // Its line break is written as \n\r, unlike the \r\n of the hint texts below.
  std::string NewDownGroup =
      "You should first download the list of newsgroups available for this server.\n\r"
      "Do you want to do it now?";
  std::string NewErrorBinaries =
      "Please choose at least Extract Binaries, Collect Emails or Extract Links";
  // StatusSpeed and StatusSize take a ready-formatted text through %s, and StatusFiles takes a
  // count through %d.
  std::string StatusSpeed = "Speed: %s";
  std::string StatusSize = "Total: %s";
  std::string StatusFiles = "Files: %d";
  // The Hint texts name their values: %url% for the address, and %count% and %retry% for numbers.
  std::string HintStart = "Adding %url%";
  std::string HintEnd = "Finished %url%";
  std::string HintRestart = "Retrying (%count%) %url%";
  std::string HintDownloading = "Downloading %url%";
  std::string HintGetSize = "Getting size for %url%";
  std::string HintAdded = "Capturing URL";
  std::string HintCaptured = "The link %url% has been captured.";
  // HintTray is the plural form and HintTray2 the singular one, so the caller picks one by the
  // count that goes into %downloads%.
  std::string HintTray = "%downloads% Downloads (%speed%)";
  std::string HintTray2 = "%downloads% Download (%speed%)";
  std::string HintWaiting = "Waiting %count% seconds before retrying %url% (Retry %retry%)";
  // Lines are joined by CR LF, one field per line. The values go in by name, so a translation may
  // reorder the lines.
  std::string HintDownload =
      "Name: %name%\r\n"
      "URL: %url%\r\n"
      "File: %file%\r\n"
      "Size: %size%\r\n"
      "Downloaded: %done%\r\n"
      "Speed: %speed%";
  std::string HintProject =
      "Name: %name%\r\n"
      "Downloaded: %size%\r\n"
      "Total Files: %files%\r\n"
      "Files Downloaded: %filesdone%\r\n"
      "Speed: %speed%";
  // Starts with CR LF so it can go under HintProject as one more line; HintProjectLinks does the
  // same.
  std::string HintProjectEmail =
      "\r\n"
      "Emails Captured: %emails%";
  std::string HintProjectLinks =
      "\r\n"
      "Links Captured: %links%";
  std::string HintFailed = "Failed %url%";
  std::string HintFirstTitle = "First Launch";
  std::string HintFirstText =
      "This is your first launch of Morvex. To open it, double click on this icon";
  // %title% is the closed window's title, which the text places inside quotes.
  std::string PopupClosedTitle = "Window closed";
  std::string PopupClosedText = "Morvex closed \"%title%\": it looked like an advertising popup.";
  std::string PopupStopClosing = "Stop closing such windows";
  std::string ProgressMHTML = "Creating MHTML file";
  std::string PrjFinishTitle = "Project terminated";
  std::string PrjFinishText = "The project %name% has been completly processed";
  // The units of sizes as the language writes them.
  std::string SizeBytes = "B";
  std::string SizeKB = "KB";
  std::string SizeMB = "MB";
  std::string SizeGB = "GB";
  // %name% is the project and %dir% the folder holding its copy.
  std::string PrjCopyText = "The copy of the project %name% is in %dir%";
  std::string PrjOpenFolder = "Open folder";
  std::string MenuNoRecent = "There is no item";
  std::string OptionsMissing = "The file Options.xml is missing, please reinstall Morvex";
  std::string StatusSelect = "You must at least select an item in the list.";
  std::string SaveMHTML = "Export to MHTML";
  std::string SaveLinks = "Export Links";
  std::string SaveEmails = "Export Emails";
  std::string SaveOpenResult = "Do you want to open the exported file?";
  std::string SaveOpenTitle = "Exporting file";
  std::string SaveExportList = "Export File List";
  std::string PopupAll = "Download &all with Morvex";
  std::string PopupDownBy = "Download with &Morvex";
  std::string PopupBanner = "&Filter this image with Morvex";
  std::string AddUpdate = "Check for Update";
  std::string AddAgain = "Download Again";
  std::string AddBrowser = "Open in Browser";
  std::string AddCancel = "Do nothing";
  std::string AddPriority = "Increase Download Priority";
  // Lines here end in a bare CR. Of the four questions, the Asked forms change the first sentence
  // and the Active forms the second.
  std::string AddText =
      "You have clicked on %url%.\r"
      "This URL has already been downloaded. \r"
      "What do you want to do?";
  std::string AddTitle = "Download again?";
  std::string AddActive =
      "You have clicked on %url%.\r"
      "This URL is being downloaded right now. \r"
      "What do you want to do?";
  // The same questions for a URL given on the command line.
  std::string AddTextAsked =
      "You have asked for %url%.\r"
      "This URL has already been downloaded. \r"
      "What do you want to do?";
  std::string AddActiveAsked =
      "You have asked for %url%.\r"
      "This URL is being downloaded right now. \r"
      "What do you want to do?";
  std::string AddBanUrl = "Add an URL for banner";
  std::string AddBanUrlText = "Enter an URL to recognize as banner (use * as wildcards)";
  std::string AddPopTitle = "Add a title for a popup";
  std::string AddPopTitleText = "Enter a title to recognize as popup (use * as wildcards)";
  // Host names offered in a new proxy, news server and mail server entry.
  std::string AddProxy = "proxy.example.com";
  std::string AddNntp = "news.example.com";
  std::string AddPop = "mail.example.com";
  std::string LogWarning =
      "This option will slow Morvex down, and create a huge log, are you sure?";
  // Three forms by count: none, exactly one, and %d for more.
  std::string SearchNone = "No Item Found";
  std::string SearchOne = "Found One Item";
  std::string SearchMore = "Found %d Items";
  std::string SearchAll = "All";
  std::string SearchFailed = "Search failed: %reason%";
  std::string CatNameTitle = "Name";
  std::string CatNameText = "Enter a Category Name";
  // StatDownloaded takes a size text through %s, and the other three take a count through %d.
  std::string StatDownloaded = "You have downloaded %s";
  std::string StatPopup = "You escaped %d popups";
  std::string StatAds = "You have not seen %d banners";
  std::string StatSpams = "You have not received %d spams";
  // These DOWNLOAD prefixes, like LogDownCancel below, end in a blank so that what the caller
  // appends stays apart from them.
  std::string LogDownload = "DOWNLOAD: Downloading ";
  std::string LogDownAdd = "DOWNLOAD: Adding ";
  std::string LogDownEnd = "DOWNLOAD: Finished ";
  std::string LogDownFailed = "DOWNLOAD: Failed ";
  // LogRetry and StatusRetry name every value instead: %reason% is text, and "%retry% of %count%"
  // gives the attempt and the limit.
  std::string LogRetry = "DOWNLOAD: Retry %retry% of %count% in %wait% s: %reason% - %url%";
  std::string StatusRetry = "Retry %retry% of %count% at %time%: %reason%";
  std::string LogDownCancel = "DOWNLOAD: Cancelled ";
  // LogStart and LogStop have no trailing blank and read as whole lines.
  std::string LogStart = "Application Launched";
  std::string LogStop = "Application Closed";
  std::string LogCmd = "REMOTE: Command Mail Received From ";
  std::string LogRemote = "REMOTE: Connection Attempt on Remote From ";
  std::string LogRemoteError = "REMOTE: Bad Password From ";
  std::string LogSpamRemoved = "SPAM: Removed mail from";
  std::string LogDirFailed = "ERROR: Having some problems on ";
  std::string PropGeneral = "General";
  std::string PropOptions = "Options";
  std::string PropDownloaded = "Downloaded";
  std::string PropQueue = "Queue";
  std::string PropEmails = "Emails";
  std::string PropLinks = "Links";
  std::string PropLimitItems = "Maximum items count reached, please refine your search.";
  std::string PropLimitNoItem = "No item found";
  std::string ConfDelete = "Do you really want to DELETE the selected item(s)?";
  std::string ConfCancel =
      "Cancel the selected download(s)? They leave the list; what arrived so far stays in the "
      "partial file (.part) unless you delete it.";
  std::string ConfCancelDelete = "Also delete the partial file";
  // %d is the number of downloads about to be added.
  std::string ConfAdd =
      "You are going to add %d downloads, do you really want to download so much files?";
  std::string ConfHistory = "Do you really want to CLEAR the history?";
  std::string HttpValOn = "On";
  std::string HttpValOff = "Off";
  std::string AddCheckTitle = "Check Items";
  std::string AddCheckText = "Check items containing the following text";
  std::string AddProgress = "Adding URLs...";
  std::string SearchGroups = "Searching for newsgroup";
  // The 1000 in this text is fixed wording, not a placeholder.
  std::string SearchRefine = "Limit of 1000 groups reached, please refine your search.";
  std::string GroupDownloaded = "Downloaded %d groups, now use the search to select a group.";
  // Each of the three power actions comes as a countdown title, with %d for the seconds, and a
  // longer explanation.
  std::string ConfReboot = "Rebooting in %d second(s)";
  std::string ConfRebootText =
      "You or someone else has requested to reboot your machine via the remote administration. "
      "Your computer is going to reboot in a few seconds unless you click on \"No\".";
  std::string ConfHibernate = "Hibernating in %d second(s)";
  std::string ConfHibernateText =
      "You or someone else has requested to hibernate your machine via the remote administration. "
      "Your computer is going to hibernate in a few seconds unless you click on \"No\".";
  std::string ConfShutdown = "Shutting down in %d second(s)";
  std::string ConfShutdownText =
      "You or someone else has requested to shut down your machine via the remote administration. "
      "Your computer is going to shut down in a few seconds unless you click on \"No\".";
  std::string ExtTexts = "Texts";
  std::string ExtExecs = "Executables";
  std::string ExtArchives = "Archives";
  std::string ExtMultimedia = "Multimedia";
  std::string ExtImages = "Images";
  std::string ExtMovies = "Movies";
  std::string ExtScripts = "Scripts";
  std::string QuickTitle = "Quick Download";
  std::string QuickText = "Enter URL to download";
  std::string HtmlDowns = "Morvex Downloads";
  std::string HtmlEmails = "Captured Emails";
  std::string HtmlLinks = "Captured Links";
  std::string HtmlEmpty = "No item found";
  // %kept% takes the names of the lists that were kept and %file% the path of the saved damaged
  // copy.
  std::string OptionsDamaged =
      "The options file was damaged. The settings before the damage are kept, and these lists: "
      "%kept%. Everything after has its default. The damaged file is saved as %file%.";
  std::string FilterEmpty = "Enter the address of the banners to filter.";
  std::string FilterTooWide =
      "This pattern would filter every image: keep some fixed text of the address beyond the * "
      "wildcard.";
  // The 100000 is written into the text, not filled in, so a translation must keep the same
  // number.
  std::string BatchTooMany = "This batch makes %d addresses, more than 100000: narrow its ranges.";
  std::string LogRemoteCrossSite = "REMOTE: Cross-site Request Refused From ";
  std::string LogRemoteOff = "REMOTE: Server not started: ";
  // Begins in lower case with no full stop, so it reads on after a prefix ending in a colon, such
  // as LogRemoteOff.
  std::string RemoteNoPassword =
      "no remote password is set (morvex --set-remote-password), or it is the published default";
  // %port% is the listening port. Like LogRemotePowerFailed, this text ends in a blank, ready for
  // text appended after it.
  std::string LogRemoteListen = "REMOTE: Cannot listen on port %port%: ";
  std::string LogRemoteStarted = "REMOTE: Listening on port %port%";
  std::string LogRemotePower = "REMOTE: %action% in %count% seconds";
  std::string LogRemotePowerFailed = "REMOTE: %action% failed: ";

  // Binds every member to its key, in the order of the keys.
  void RegisterAll(TVnVarClass& table);
};

// The program's single table of texts.
TSMessages& Msg();
