#include "generator/album/album_settings.h"
#include "generator/album/generation_error.h"
#include "generator/album/photo_names.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace generator;

namespace {

struct NameCase {
    const char* listed;
    bool upperName;
    bool upperExtension;
    const char* adjusted;
    const char* page;
};

TEST(PhotoNames, AdjustedAndPageNames)
{
    // clang-format off
    const NameCase cases[] = {
        {"Img_01.Jpg", true, true, "IMG_01.JPG", "IMG_01.html"},
        {"Img_01.Jpg", true, false, "IMG_01.jpg", "IMG_01.html"},
        {"Img_01.Jpg", false, true, "img_01.JPG", "img_01.html"},
        {"Img_01.Jpg", false, false, "img_01.jpg", "img_01.html"},
        // The stem ends at the first dot: later dots belong to the extension.
        {"a.b.JPG", true, true, "A.B.JPG", "A.html"},
        {"a.c.JPG", true, true, "A.C.JPG", "A.html"},
        {"a.b.JPG", false, true, "a.B.JPG", "a.html"},
        {"ma photo.jpg", true, true, "MA PHOTO.JPG", "MA PHOTO.html"},
        // Letters beyond ASCII change case too.
        {"été.jpg", true, true, "ÉTÉ.JPG", "ÉTÉ.html"},
        {"ÉTÉ.JPG", false, false, "été.jpg", "été.html"},
        {"Ærø Œuvre.jpg", false, true, "ærø œuvre.JPG", "ærø œuvre.html"},
        // Not UTF-8 (a Latin-1 é on disk): that part is kept byte for byte, the other
        // part still changes.
        {"\xE9t\xE9.jpg", true, true, "\xE9t\xE9.JPG", "\xE9t\xE9.html"},
        {"\xE9t\xE9.jpg", false, false, "\xE9t\xE9.jpg", "\xE9t\xE9.html"},
        // No dot at all: the whole name is the stem and the page still gets its own name.
        {"sansextension", true, true, "SANSEXTENSION", "SANSEXTENSION.html"},
    };
    // clang-format on
    for (const NameCase& c : cases) {
        SCOPED_TRACE(std::string(c.listed) + " " + (c.upperName ? "N" : "n") + (c.upperExtension ? "E" : "e"));
        const std::string adjusted = adjustedName(c.listed, c.upperName, c.upperExtension);
        EXPECT_EQ(adjusted, c.adjusted);
        EXPECT_EQ(photoPageName(adjusted), c.page);
    }
}

TEST(PhotoNames, WholeStemPageName)
{
    // clang-format off
    const std::pair<const char*, const char*> cases[] = {
        {"2023.07.14 PLAGE.JPG", "2023.07.14 PLAGE.html"},
        {"A.JPG", "A.html"},
        {"SANSEXTENSION", "SANSEXTENSION.html"},
        {"FIN.", "FIN.html"},
    };
    // clang-format on
    for (const auto& [adjusted, page] : cases) {
        SCOPED_TRACE(adjusted);
        EXPECT_EQ(wholeStemPageName(adjusted), page);
    }
}

struct PlanCase {
    std::vector<std::string> listed;
    bool upperName;
    bool upperExtension;
    std::vector<std::string> pages;
};

TEST(PhotoPagePlan, PhotosThatWouldShareAPageGetTheirWholeStem)
{
    // clang-format off
    const PlanCase cases[] = {
        {{"2023.07.14 plage.jpg", "2023.07.15 ville.jpg", "vue.jpg"}, true, true,
         {"2023.07.14 PLAGE.html", "2023.07.15 VILLE.html", "VUE.html"}},
        // Only the photos that meet change; the others keep the rule's name.
        {{"a.jpg", "a.b.jpg", "a.c.jpg", "b.c.jpg", "g 2023.07.14 plage.jpg"}, true, true,
         {"A.html", "A.B.html", "A.C.html", "B.html", "G 2023.html"}},
        {{"a.b.JPG", "a.c.jpg"}, false, true, {"a.B.html", "a.C.html"}},
        {{"Vue.Mer.jpg", "vue.lac.JPG"}, false, false, {"vue.mer.html", "vue.lac.html"}},
        // One photo listed twice is no clash.
        {{"x.jpg", "x.jpg"}, true, true, {"X.html", "X.html"}},
        {{}, true, true, {}},
    };
    // clang-format on
    for (const PlanCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.listed));
        AlbumSettings settings;
        settings.photoFiles = c.listed;
        settings.upperCaseName = c.upperName;
        settings.upperCaseExtension = c.upperExtension;
        const std::vector<std::string> pages = planPhotoPages(settings);
        EXPECT_EQ(pages, c.pages);
        // The writers take the plan, whatever the flags say later in the run.
        settings.photoPages = pages;
        settings.upperCaseName = !settings.upperCaseName;
        for (std::size_t i = 0; i < pages.size(); ++i)
            EXPECT_EQ(photoPageOf(settings, i), pages[i]);
    }
}

struct RefusalCase {
    std::vector<std::string> listed;
    bool upperCase;
    std::vector<std::string> said;
};

TEST(PhotoPagePlan, PhotosThatWouldShareAnImageAreRefusedNamingThem)
{
    // clang-format off
    const RefusalCase cases[] = {
        {{"B.jpg", "b.jpg"}, true,
         {"dans le dossier des photos « photos/ », « B.jpg » et « b.jpg » donneraient la même image « B.JPG ». "
          "Renommez la photo « b.jpg » en changeant autre chose que les majuscules, puis relancez ; rien n'a été "
          "écrit."}},
        // The case flags change nothing: the rule changes case either way.
        {{"B.jpg", "b.jpg"}, false, {"« B.jpg » et « b.jpg » donneraient la même image « b.jpg »"}},
        {{"vue.jpg", "été.JPG", "x.jpg", "ÉTÉ.jpg", "Été.Jpg", "X.JPG"}, true,
         {"« été.JPG », « ÉTÉ.jpg » et « Été.Jpg » donneraient la même image « ÉTÉ.JPG » ; « x.jpg » et « X.JPG » "
          "donneraient la même image « X.JPG ». Renommez les photos « ÉTÉ.jpg », « Été.Jpg » et « X.JPG » en "
          "changeant"}},
        // Apart with capitals, together with small letters (ẞ -> ß): a box unticked during the
        // run would make them clash, so they are refused from the start.
        {{"ß.jpg", "ẞ.jpg"}, true, {"« ß.jpg » et « ẞ.jpg » donneraient la même image"}},
        // Names without an extension can still meet a photo's page.
        {{"a", "a.jpg"}, true, {"« a » et « a.jpg » donneraient la même page « A.html ». Renommez la photo « a.jpg », "}},
        {{"1.jpg", "1.JPG", "2.jpg", "2.JPG", "3.jpg", "3.JPG", "4.jpg", "4.JPG", "5.jpg", "5.JPG", "6.jpg", "6.JPG",
          "7.jpg", "7.JPG"},
         true, {"« 5.jpg » et « 5.JPG » donneraient la même image « 5.JPG » ; et 2 autres groupes. Renommez"}},
    };
    // clang-format on
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.listed));
        AlbumSettings settings;
        settings.photoFolder = "photos/";
        settings.photoFiles = c.listed;
        settings.upperCaseName = settings.upperCaseExtension = c.upperCase;
        try {
            planPhotoPages(settings);
            ADD_FAILURE() << "not refused";
        } catch (const GenerationError& error) {
            for (const std::string& part : c.said)
                EXPECT_NE(std::string(error.what()).find(part), std::string::npos) << error.what();
        }
    }
}

// Page names the web folder cannot take are cut to its limit by a stable rule; a copy's name
// (the photo's own) that it cannot take is refused before anything is written.
TEST(PhotoPagePlan, NamesBeyondTheFoldersLimit)
{
    const std::string y251(251, 'y');
    // Short enough: as it is.
    EXPECT_EQ(fittedPageName("a.html", 255), "a.html");
    EXPECT_EQ(fittedPageName(std::string(250, 'a') + ".html", 255), std::string(250, 'a') + ".html");
    // One byte over: the start, "~", a hash of the whole name, ".html", at the limit exactly.
    const std::string fitted = fittedPageName(y251 + ".html", 255);
    EXPECT_EQ(fitted.size(), 255u);
    EXPECT_EQ(fitted.substr(0, 241), std::string(241, 'y'));
    EXPECT_EQ(fitted.substr(241, 1), "~");
    EXPECT_EQ(fitted.substr(250), ".html");
    EXPECT_EQ(fittedPageName(y251 + ".html", 255), fitted); // stable
    EXPECT_NE(fittedPageName(y251 + "z.html", 255), fittedPageName(y251 + "w.html", 255));
    // Never half a character: "é" is two bytes.
    std::string accents;
    for (int i = 0; i < 130; ++i)
        accents += "é";
    const std::string cut = fittedPageName(accents + ".html", 255);
    EXPECT_LE(cut.size(), 255u);
    EXPECT_EQ(cut.substr(0, cut.find('~')).size() % 2, 0u);

    AlbumSettings settings;
    settings.photoFolder = "photos/";
    settings.webFolder = "web/";
    // Two photos whose pages differ only beyond the limit still get two pages.
    settings.photoFiles = {y251 + "a.jpg", y251 + "b.jpg", "court.jpg"};
    settings.upperCaseName = settings.upperCaseExtension = false;
    const std::vector<std::string> pages = planPhotoPages(settings, 256);
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[0].size(), 256u);
    EXPECT_NE(pages[0], pages[1]);
    EXPECT_EQ(pages[2], "court.html");

    // A copy's name beyond the limit, under any setting of the case boxes, is refused,
    // naming the photo: "ẞ" is three bytes, "ß" two, so "ßß.jpg" fits in 9 but not the
    // name a ticked box gives.
    for (const auto& [listed, limit] :
         {std::pair{y251 + ".jpg", std::size_t(254)}, std::pair{std::string("ẞẞ.jpg"), std::size_t(9)}}) {
        SCOPED_TRACE(listed);
        settings.photoFiles = {"c.jpg", listed};
        try {
            planPhotoPages(settings, limit);
            ADD_FAILURE() << "not refused";
        } catch (const GenerationError& error) {
            const std::string said = error.what();
            EXPECT_NE(said.find("n'accepte pas de nom de plus de " + std::to_string(limit)
                                + " octets : renommez la photo « " + listed + " »"),
                      std::string::npos)
                << said;
            EXPECT_EQ(said.find("« c.jpg »"), std::string::npos) << said;
        }
    }
}

TEST(PhotoNames, PageNumberText)
{
    const std::pair<int, const char*> cases[] = {{0, "00"}, {7, "07"}, {10, "10"}, {99, "99"}, {123, "123"}};
    for (const auto& [number, text] : cases) {
        SCOPED_TRACE(number);
        EXPECT_EQ(pageNumberText(number), text);
    }
}

} // namespace
