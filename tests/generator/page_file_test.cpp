#include "generator/album/generation_error.h"
#include "generator/album/page_text.h"
#include "generator/album/photo_names.h"
#include "generator/web/album_folders.h"
#include "generator/web/page_file.h"
#include "tests/support/process.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>

using namespace generator;

namespace {

struct TextCase {
    const char* input;
    const char* expected;
};

std::string readBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(PageText, EverythingBeyondAsciiBecomesANumericReference)
{
    // clang-format off
    const TextCase cases[] = {
        {"<p>plain ASCII &eacute;</p>", "<p>plain ASCII &eacute;</p>"},
        {"Résolution été", "R&#233;solution &#233;t&#233;"},
        {"ÿ Ÿ", "&#255; &#376;"},
        {"Noël à 5 €", "No&#235;l &#224; 5 &#8364;"},
        {"😀", "&#128512;"},
        // Not UTF-8: a raw Latin-1 name, a cut sequence, an overlong form. Each byte is the
        // Latin-1 character it stands for.
        {"\xE9t\xE9", "&#233;t&#233;"},
        {"fin\xC3", "fin&#195;"},
        {"\xC0\xAF", "&#192;&#175;"},
    };
    // clang-format on
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(encodeAscii(c.input), c.expected);
    }
}

TEST(PageText, NamesInUrls)
{
    // clang-format off
    const TextCase cases[] = {
        {"IMG_01.JPG", "IMG_01.JPG"},
        {"MA PHOTO.JPG", "MA PHOTO.JPG"},
        // Pages without a declared character set: only ASCII means the same in any.
        {"ÉTÉ.JPG", "%C3%89T%C3%89.JPG"},
        {"A+B(1)_c-d,e;f=g'h.JPG", "A+B(1)_c-d,e;f=g'h.JPG"},
        {"50%.JPG", "50%25.JPG"},
        {"N#1?.JPG", "N%231%3F.JPG"},
        {"\"<A&B>\".JPG", "%22%3CA%26B%3E%22.JPG"},
        {"RDV:10H30.JPG", "RDV%3A10H30.JPG"},
        {"A\\B.JPG", "A%5CB.JPG"},
        {" DEBUT.JPG", "%20DEBUT.JPG"},
        {"TAB\tLF\n.JPG", "TAB%09LF%0A.JPG"},
        // A Latin-1 name on disk: the link must carry those very bytes.
        {"\xC9T\xC9.JPG", "%C9T%C9.JPG"},
    };
    // clang-format on
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(nameForUrl(c.input), c.expected);
    }
}

TEST(PageText, NamesInText)
{
    // clang-format off
    const TextCase cases[] = {
        {"IMG_01.JPG", "IMG_01.JPG"},
        {"ÉTÉ.JPG", "ÉTÉ.JPG"},
        {"50% #1?.JPG", "50% #1?.JPG"},
        {"\"<A&B>\".JPG", "&quot;&lt;A&amp;B&gt;&quot;.JPG"},
        {"\xC9T\xC9.JPG", "\xC9T\xC9.JPG"},
        // Nothing invisible that reorders or hides text: the name reads as it is spelt.
        {"RTL \u202Egpj.exe.JPG", "RTL gpj.exe.JPG"},
        {"\u202A\u202B\u202C\u202D\u202E\u2066\u2067\u2068\u2069a.JPG", "a.JPG"},
        {"\u200Bb\u200E\u200F\u061C\u2060\u180E\uFEFF.JPG", "b.JPG"},
        {"\u2066<\u202Eb>\u2069.JPG", "&lt;b&gt;.JPG"},
        // Joiners that shape words and emoji stay, and so do the characters around them.
        {"\u0645\u06CC\u200C\u062E\u0648\u0627\u0647\u0645.JPG", "\u0645\u06CC\u200C\u062E\u0648\u0627\u0647\u0645.JPG"},
        {"\U0001F468\u200D\U0001F469.JPG", "\U0001F468\u200D\U0001F469.JPG"},
        {"\xE2\x80.JPG", "\xE2\x80.JPG"},
    };
    // clang-format on
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(nameForText(c.input), c.expected);
    }
}

TEST(PageFile, WritesAsciiFollowedByCrLf)
{
    fixtures::TempDir dir;
    const std::string name = adjustedName("été.jpg", true, true);
    ASSERT_EQ(name, "ÉTÉ.JPG");
    const std::string page = dir.file(photoPageName(name));
    // The title is written as typed, markup included; only the characters beyond ASCII change.
    writePage(page, "<title>" + nameForText(name) + "</title><img SRC=\"" + nameForUrl(name) + "\"><b>Noël & €</b>");
    EXPECT_EQ(readBytes(page),
              "<title>&#201;T&#201;.JPG</title><img SRC=\"%C3%89T%C3%89.JPG\"><b>No&#235;l & &#8364;</b>\r\n");
    EXPECT_TRUE(std::filesystem::exists(dir.file("ÉTÉ.html")));
}

// Lowers the file-size limit for this process, so a write fails part-way as on a full
// disk (this also stops root, unlike file modes).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit limited = previous_;
        limited.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit previous_{};
    void (*previousHandler_)(int) = nullptr;
};

TEST(PageFile, FailedWriteLeavesTheEarlierPageIntact)
{
    fixtures::TempDir dir;
    const std::string page = dir.file("page01.html");
    writePage(page, "<html>ancienne page</html>");
    const std::string earlier = readBytes(page);

    {
        FileSizeLimit limit(16);
        try {
            writePage(page, "<html>" + std::string(4096, 'x') + "</html>");
            FAIL() << "a write beyond the size limit succeeded";
        } catch (const GenerationError& error) {
            EXPECT_NE(std::string(error.what()).find("impossible d'écrire la page « " + page + " »"), std::string::npos)
                << error.what();
        }
    }
    EXPECT_EQ(readBytes(page), earlier);
    // Nothing half-written is left beside it either.
    int entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        (void)entry;
        ++entries;
    }
    EXPECT_EQ(entries, 1);
}

TEST(PageFile, NameAsLongAsTheSystemAllows)
{
    // The temporary file beside it must not need a longer name than the page.
    fixtures::TempDir dir;
    const std::string page = dir.file(std::string(250, 'X') + ".html");
    writePage(page, "<html></html>");
    EXPECT_EQ(readBytes(page), "<html></html>\r\n");
    int entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        (void)entry;
        ++entries;
    }
    EXPECT_EQ(entries, 1);
}

TEST(PageFile, PageInAMissingOrBlockedFolderFailsNamingIt)
{
    fixtures::TempDir dir;
    {
        std::ofstream plain(dir.file("fichier"));
        plain << "pas un dossier";
    }
    const std::string paths[] = {dir.file("absent/page00.html"), dir.file("fichier/page00.html")};
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        try {
            writePage(path, "<html></html>");
            FAIL() << "no error";
        } catch (const GenerationError& error) {
            EXPECT_NE(std::string(error.what()).find(path), std::string::npos) << error.what();
        }
    }
    EXPECT_EQ(readBytes(dir.file("fichier")), "pas un dossier");
}

// Through the album's open folders: a page goes to the folder the run opened, whatever
// stands at its path later; a link in the page's own place is replaced, not followed; a
// name at the system's limit is written; nothing is left beside it.
TEST(PageFile, ThroughTheAlbumFoldersNothingGoesElsewhere)
{
    fixtures::TempDir dir;
    const std::string web = dir.file("web") + "/";
    const std::string outside = dir.file("dehors");
    std::filesystem::create_directories(outside);
    std::ofstream(outside + "/cible.html") << "ailleurs";
    AlbumFolders folders(web);
    writePage(folders, web + "jpeg/a.html", "<html>a</html>");
    EXPECT_EQ(readBytes(web + "jpeg/a.html"), "<html>a</html>\r\n");
    EXPECT_TRUE(folders.movedFolders().empty());

    std::filesystem::rename(web + "jpeg", web + "jpeg.ancien");
    std::filesystem::create_directory_symlink(outside, web + "jpeg");
    const std::string longName = std::string(250, 'L') + ".html";
    writePage(folders, web + "jpeg/" + longName, "<html>b</html>");
    std::filesystem::create_symlink(outside + "/cible.html", web + "jpeg.ancien/c.html");
    writePage(folders, web + "jpeg/c.html", "<html>c</html>");
    writePage(folders, web + "index.html", "<html>i</html>");

    EXPECT_EQ(readBytes(web + "jpeg.ancien/" + longName), "<html>b</html>\r\n");
    EXPECT_FALSE(std::filesystem::is_symlink(web + "jpeg.ancien/c.html"));
    EXPECT_EQ(readBytes(web + "jpeg.ancien/c.html"), "<html>c</html>\r\n");
    EXPECT_EQ(readBytes(outside + "/cible.html"), "ailleurs");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(outside), std::filesystem::directory_iterator()), 1);
    EXPECT_EQ(
        std::distance(std::filesystem::directory_iterator(web + "jpeg.ancien"), std::filesystem::directory_iterator()),
        3);
    EXPECT_EQ(folders.movedFolders(), (std::vector<std::string>{web + "jpeg"}));

    // A folder not yet opened that is a link now is refused; so is a path elsewhere.
    std::filesystem::create_directory_symlink(outside, web + "mini");
    for (const std::string& path : {web + "mini/p.html", dir.file("p.html")}) {
        SCOPED_TRACE(path);
        EXPECT_THROW(writePage(folders, path, "<html></html>"), GenerationError);
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(outside), std::filesystem::directory_iterator()), 1);
}

// The mode of a replaced page is kept, but never its setuid, setgid or sticky bits.
TEST(PageFile, ThroughTheAlbumFoldersAReplacedPageKeepsOnlyItsPermissions)
{
    fixtures::TempDir dir;
    const std::string web = dir.path() + "/";
    std::ofstream(web + "page.html") << "ancienne";
    ::chmod((web + "page.html").c_str(), 07640);
    AlbumFolders folders(web);
    writePage(folders, web + "page.html", "<html></html>");
    struct stat info {};
    ASSERT_EQ(::stat((web + "page.html").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

} // namespace
