/*
 * Builds test web sites and project documents as text: fixed tables of file names and contents, a
 * generator that writes a sectioned site to disk and returns the names it wrote, and project XML
 * assembled from one shared template for web, news and FTP projects. ProjectEmails reads a project
 * file back and gathers the e-mail values under Handlers/Emails. The two tables are function-local
 * statics, built on the first call and returned by reference. The writers create directories
 * before calling WriteFileText, because an output file stream cannot open a path whose folder is
 * missing.
 */
#include "support/ProjectSite.h"

#include <filesystem>

#include "core/XuXml.h"

#include "support/TempDir.h"

// Returned by reference to one static vector shared by every caller; its order is the order
// WriteProjectSite writes the files in.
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

const std::vector<std::pair<std::string, std::string>>& DocsSiteFiles() {
  // Each "ROOT" marker stands for the page's path back to the site root, filled in by the lambda
  // below.
  static const std::string head =
      "<head><link rel=\"stylesheet\" type=\"text/css\" href=\"ROOT_static/basic.css\" />"
      "<script data-url_root=\"ROOT\" src=\"ROOT_static/jquery.js\"></script>"
      "<link rel=\"index\" title=\"Index\" href=\"ROOTgenindex.html\" /></head>";
  auto page = [](const std::string& root, const std::string& body) {
    std::string text = "<html>" + head + "<body>" + body + "</body></html>";
    // Replaces every "ROOT" in turn; e.g. root "../" turns "ROOT_static/basic.css" into
    // "../_static/basic.css", and root "" simply drops the marker. The search resumes where the
    // replacement starts, which ends because the roots used here contain no "ROOT".
    for (size_t at = text.find("ROOT"); at != std::string::npos; at = text.find("ROOT", at)) {
      text.replace(at, 4, root);
    }
    return text;
  };
  // Static, so the page lambda runs only on the first call and later calls return the same texts.
  static const std::vector<std::pair<std::string, std::string>> files = {
      {"index.html", page("",
                          "<a href=\"#\">top</a> <a href=\"distutils/index.html\">d</a> "
                          "<a href=\"whatsnew/changelog.html#x\">w</a>")},
      {"genindex.html", page("", "<a href=\"./distutils/introduction.html\">i</a>")},
      {"distutils/index.html",
       page("../", "<a href=\"introduction.html\">i</a> <a href=\"../index.html\">up</a>")},
      {"distutils/introduction.html",
       page("../", "<a href=\"./\">here</a> <a href=\"../../whatsnew/changelog.html\">w</a>")},
      {"whatsnew/changelog.html",
       page("../", "<a href=\"../\">home</a> <a href=\"./../distutils/./index.html\">d</a>")},
      {"_static/basic.css", "div.body { background: url(file.png) }"},
      {"_static/file.png", "png"},
      {"_static/jquery.js",
       "var rprotocol = /^\\/\\//;\n"
       "s.url = ((url || location.href) + \"\").replace(rprotocol, location.protocol + \"//\");\n"
       "switch (event.key) { case \"/\": focusSearchBar(); }\n"},
  };
  return files;
}

// The site's names hold no folders, so creating `dir` alone is enough for every file to open.
void WriteProjectSite(const std::string& dir) {
  std::filesystem::create_directories(dir);
  for (const auto& [name, text] : ProjectSiteFiles()) WriteFileText(dir + "/" + name, text);
}

namespace {

// A project file of `type` with one start point (its elements given) and the handlers given.
std::string ProjectFile(const std::string& type, const std::string& savePath,
                        const std::string& extra, const std::string& startPoint,
                        const std::string& handlers) {
  // Lines end in CRLF. The start point's Type is "Http" for a "Web" project and the project type
  // otherwise, e.g. "Nntp" for a news project; `extra` lands right after Name.
  return "<?xml version=\"1.0\"?>\r\n"
         "<Project Type=\"" +
         type +
         "\">\r\n"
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
         "  <StartPoint Type=\"" +
         (type == "Web" ? std::string("Http") : type) + "\">\r\n" + startPoint +
         "  </StartPoint>\r\n"
         " </StartPoints>\r\n"
         " <Queue/>\r\n"
         " <Handlers>\r\n" +
         handlers +
         " </Handlers>\r\n"
         "</Project>\r\n";
}

}  // namespace

std::string WebProjectFile(const std::string& start, const std::string& savePath,
                           const std::string& extra) {
  // The start point has LevelIn -1 and LevelOut 0, and the handlers are empty Links and Emails
  // elements.
  return ProjectFile("Web", savePath, extra,
                     "   <Address>" + start +
                         "</Address>\r\n"
                         "   <Status>1</Status>\r\n"
                         "   <Id>1</Id>\r\n"
                         "   <LevelIn>-1</LevelIn>\r\n"
                         "   <LevelOut>0</LevelOut>\r\n"
                         "   <Level>-1</Level>\r\n"
                         "   <Mask Expert=\"0\"></Mask>\r\n",
                     "  <Links/>\r\n  <Emails/>\r\n");
}

std::string NewsProjectFile(const std::string& group, const std::string& savePath, bool cyclic) {
  return ProjectFile("Nntp", savePath,
                     std::string(" <Cyclic>") + (cyclic ? "-1" : "0") + "</Cyclic>\r\n",
                     "   <Address>news://" + group +
                         "/</Address>\r\n"
                         "   <Status>1</Status>\r\n"
                         "   <Id>1</Id>\r\n"
                         "   <Server>1</Server>\r\n",
                     "  <Emails/>\r\n");
}

// Yields an empty set when Handlers or Emails is absent. Each child of Emails adds its Value
// property, an absent one adding "", and repeated addresses collapse into one entry.
std::set<std::string> ProjectEmails(const std::string& projectFile) {
  TXuXml doc;
  doc.LoadFromFile(projectFile);
  std::set<std::string> addresses;
  const TXuXmlElem* handlers = doc.Root().Elems().Find("Handlers");
  const TXuXmlElem* emails = handlers ? handlers->Elems().Find("Emails") : nullptr;
  for (int i = 0; emails && i < emails->Elems().Count(); ++i)
    addresses.insert(emails->Elems().Item(i).Props().ReadString("Value", ""));
  return addresses;
}

std::string FtpProjectFile(const std::string& start, const std::string& savePath, int level,
                           bool saveFiles, const std::string& extra) {
  std::string text = ProjectFile("Ftp", savePath, extra,
                                 "   <Address>" + start +
                                     "</Address>\r\n"
                                     "   <Status>1</Status>\r\n"
                                     "   <Id>1</Id>\r\n"
                                     "   <Level>" +
                                     std::to_string(level) + "</Level>\r\n",
                                 "  <Links/>\r\n  <Files/>\r\n");
  // The template writes "<SaveFiles>-1</SaveFiles>", so find always has a match here; the first
  // occurrence is the one replaced, and an `extra` holding the same text would come first.
  if (!saveFiles) {
    const std::string on = "<SaveFiles>-1</SaveFiles>";
    text.replace(text.find(on), on.size(), "<SaveFiles>0</SaveFiles>");
  }
  return text;
}

std::vector<std::string> WriteGeneratedSite(const std::string& dir, const std::string& origin,
                                            const std::string& prefix, int sections, int pages) {
  std::vector<std::string> written;
  // Creates the parent folders of each file and records its name, so the returned list follows
  // write order.
  auto put = [&](const std::string& name, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(dir + "/" + name).parent_path());
    WriteFileText(dir + "/" + name, text);
    written.push_back(name);
  };
  // The index mixes unquoted, double- and single-quoted links, a query, names sharing a prefix
  // ("a/" and "ab/") and an escaped space matching the file "my dir/pic.png".
  std::string index =
      "<html><head><link rel=\"stylesheet\" href=\"css/site.css\"></head><body>"
      "<a href=list.html>list</a> <a href=\"list.html?page=2\">2</a> <a href=a/x.html>a</a>"
      " <a href='ab/y.html'>ab</a> <a href=\"my%20dir/pic.png\">pic</a>";
  for (int k = 0; k < sections; ++k) {
    const std::string sec = "sec" + std::to_string(k);
    index += "<a href=\"" + sec + "/p0.html\">" + sec + "</a>";
    // Each section's style sheet reaches its image through a root path under `prefix`, e.g. prefix
    // "/files/gen" and k 0 give url("/files/gen/img/b0.png").
    put("css/" + sec + ".css",
        "p { background: url(\"" + prefix + "/img/b" + std::to_string(k) + ".png\") }\n");
    put("img/b" + std::to_string(k) + ".png", "b" + std::to_string(k));
    for (int j = 0; j < pages; ++j) {
      const std::string n = std::to_string(j);
      // Links wrap around: with pages 3, p2's next link goes to p0, and with sections 1 the
      // "other" link points back into the same section.
      const std::string next = std::to_string((j + 1) % pages);
      const std::string other = "sec" + std::to_string((k + 1) % sections);
      put(sec + "/p" + n + ".html",
          "<html><head><style>@import \"../css/" + sec +
              ".css\";\n h1 { background: url( '../img/h.png' ) }</style></head><body>"
              "<a href=p" +
              next +
              ".html#top>next</a> <a href=\"../index.html\">home</a>"
              " <a href=\"../" +
              other + "/p" + n + ".html#s" + n + "\">other</a> <img src=\"" + prefix + "/img/i" +
              n + ".png\"> <img srcset=\"../img/s" + n + ".png 1x, " + origin + prefix + "/img/t" +
              n + ".png 2x\"> <div style=\"background:url(../img/d" + n +
              ".png)\">d</div> <a href=" + origin + prefix + "/" + sec + "/p" + n +
              ".html>self</a></body></html>");
      // The per-page images are named by page number only, so every section refers to the same
      // files and writing them during section 0 covers all of them.
      if (k == 0) {
        for (const char* kind : {"i", "s", "t", "d"})
          put("img/" + std::string(kind) + n + ".png", kind + n);
      }
    }
  }
  put("index.html", index + "</body></html>");
  put("list.html", "<html><a href=index.html>home</a></html>");
  put("a/x.html", "<html><a href=../ab/y.html>y</a><img src=../img/h.png></html>");
  put("ab/y.html", "<html><a href=\"../a/x.html\">x</a></html>");
  put("my dir/pic.png", "pic");
  put("img/h.png", "h");
  put("img/bg.png", "bg");
  // Binary content with an embedded zero byte; the length is passed so the string keeps every byte
  // after it.
  put("fonts/f.woff2", std::string("wOF2\0\x01\xff", 7));
  // The site sheet imports fonts.css with the url() form, and fonts.css refers up to ../fonts with
  // a quoted url.
  put("css/site.css", "@import url(fonts.css);\nbody { background: url(../img/bg.png) }\n");
  put("css/fonts.css", "@font-face { font-family: f; src: url('../fonts/f.woff2') }\n");
  return written;
}
