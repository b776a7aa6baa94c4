#include "support/ProjectSite.h"

#include <filesystem>

#include "support/TempDir.h"

const std::vector<std::pair<std::string, std::string>>& ProjectSiteFiles() {
  static const std::vector<std::pair<std::string, std::string>> files = {
      {"index.html",
       "<html><head><link rel=stylesheet type=text/css href=style.css></head><body>"
       "<a href=a.html>a</a> <a href=A.html>A</a> <a href=\"mailto:Info@Site.Example\">mail</a>"
       "<img srcset=\"s1.jpg 1x, s2.jpg 2x\"><div style=\"background:url(tile.gif)\">x</div>"
       "<a href=http://127.0.0.2:1/elsewhere.html>out</a></body></html>"},
      {"a.html",
       "<html>Write to info@site.example or sales@site.example <a href=b.html>b</a>"
       "<a href=index.html>home</a></html>"},
      {"A.html", "<html>upper case</html>"},
      {"b.html", "<html>end</html>"},
      {"style.css", "@import \"more.css\";\nbody { background: url('bg.png') }"},
      {"more.css", "p { color: red }"},
      {"bg.png", "png"},
      {"tile.gif", "gif"},
      {"s1.jpg", "jpg1"},
      {"s2.jpg", "jpg2"},
  };
  return files;
}

void WriteProjectSite(const std::string& dir) {
  std::filesystem::create_directories(dir);
  for (const auto& [name, text] : ProjectSiteFiles()) WriteFileText(dir + "/" + name, text);
}

std::string WebProjectFile(const std::string& start, const std::string& savePath,
                           const std::string& extra) {
  return "<?xml version=\"1.0\"?>\r\n"
         "<Project Type=\"Web\">\r\n"
         " <Name>site</Name>\r\n" +
         extra +
         " <MinDate>1899-12-30 00:00:00</MinDate>\r\n"
         " <MaxDate>1899-12-30 00:00:00</MaxDate>\r\n"
         " <SavePath>" +
         savePath +
         "</SavePath>\r\n"
         " <Status>1</Status>\r\n"
         " <SaveFiles>-1</SaveFiles>\r\n"
         " <Downloads/>\r\n"
         " <StartPoints>\r\n"
         "  <StartPoint Type=\"Http\">\r\n"
         "   <Address>" +
         start +
         "</Address>\r\n"
         "   <Status>1</Status>\r\n"
         "   <Id>1</Id>\r\n"
         "   <LevelIn>-1</LevelIn>\r\n"
         "   <LevelOut>0</LevelOut>\r\n"
         "   <Level>-1</Level>\r\n"
         "   <Mask Expert=\"0\"></Mask>\r\n"
         "  </StartPoint>\r\n"
         " </StartPoints>\r\n"
         " <Queue/>\r\n"
         " <Handlers>\r\n"
         "  <Links/>\r\n"
         "  <Emails/>\r\n"
         " </Handlers>\r\n"
         "</Project>\r\n";
}

std::string FtpProjectFile(const std::string& start, const std::string& savePath, int level,
                           bool saveFiles, const std::string& extra) {
  return "<?xml version=\"1.0\"?>\r\n"
         "<Project Type=\"Ftp\">\r\n"
         " <Name>ftpsite</Name>\r\n" +
         extra +
         " <MinDate>1899-12-30 00:00:00</MinDate>\r\n"
         " <MaxDate>1899-12-30 00:00:00</MaxDate>\r\n"
         " <SavePath>" +
         savePath +
         "</SavePath>\r\n"
         " <Status>1</Status>\r\n"
         " <SaveFiles>" +
         (saveFiles ? "-1" : "0") +
         "</SaveFiles>\r\n"
         " <Downloads/>\r\n"
         " <StartPoints>\r\n"
         "  <StartPoint Type=\"Ftp\">\r\n"
         "   <Address>" +
         start +
         "</Address>\r\n"
         "   <Status>1</Status>\r\n"
         "   <Id>1</Id>\r\n"
         "   <Level>" +
         std::to_string(level) +
         "</Level>\r\n"
         "  </StartPoint>\r\n"
         " </StartPoints>\r\n"
         " <Queue/>\r\n"
         " <Handlers>\r\n"
         "  <Links/>\r\n"
         "  <Files/>\r\n"
         " </Handlers>\r\n"
         "</Project>\r\n";
}
