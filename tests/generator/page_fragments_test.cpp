/*
 * Checks the generator's table of fixed HTML fragments against text typed out here, and checks
 * that the title frame's head follows the sound choice. The first test pairs each fragment's name
 * with a pointer to a PageFragments member and compares the built value with the row's text. A
 * static_assert ties the number of rows to the struct's size, so a new fragment without a row
 * stops the build. The second test walks a sequence of sound choices through titleFrameHead and
 * titleFrameText and requires the frame text to start with the expected head each time.
 */
#include "generator/album/album_settings.h"
#include "generator/classic/page_fragments.h"
#include "generator/classic/title_frame.h"

#include <gtest/gtest.h>

#include <string>

using namespace generator;

namespace {

// One row: a label shown in the failure trace, a pointer to one std::string member of
// PageFragments, and that member's exact expected text; the member pointer lets a single loop read
// any field.
struct FragmentCase {
    const char* name;
    std::string PageFragments::*field;
    std::string expected;
};

// Adjacent raw literals are joined with nothing between them, so the only blanks in the head are
// the ones written inside each piece, and every one of them is compared.
const std::string kHeadStart = R"(<!doctype html public "-//w3c//dtd html 4.0 transitional//en">)"
                               R"(<html><head>)"
                               R"(   <meta http-equiv="Content-Type" content="text/html; charset=iso-8859-1">)"
                               R"(   <meta name="Author" content="odile.varane">)"
                               R"(   <meta name="GENERATOR" content="generateur Zevan pour photos">)";

// Ten blanks between </title> and </head> without sound, nine after loop=10> with one.
const std::string kHeadNone =
    kHeadStart + R"(   <title>frame1</title>          </head><body background="back.gif"  bgcolor="#)";
// The three heads stop at the open bgcolor="#, so the prefix match below covers the head alone and
// leaves the colour and the rest of the frame unchecked.
const std::string kHeadMp3 = kHeadStart
    + R"(   <title>frame1</title> <bgsound src="son.mp3" loop=10>         </head><body background="back.gif"  bgcolor="#)";
// Differs from the mp3 head only in the file named by bgsound, so a head that ignored mp3 versus
// wav would fail on one of the two.
const std::string kHeadWav = kHeadStart
    + R"(   <title>frame1</title> <bgsound src="son.wav" loop=10>         </head><body background="back.gif"  bgcolor="#)";

// The rows for the author links are built from the kAuthor constants rather than repeating their
// values, so the test follows those constants while still fixing every byte around them.
TEST(PageFragments, EveryFragmentHasItsExactText)
{
    // Held as std::string so the rows below can join them to raw literals with operator+.
    const std::string email = kAuthorEmail;
    const std::string site = kAuthorSite;
    const std::string portal = kAuthorPortal;
    // clang-format off
    const FragmentCase cases[] = {
        {"PhotoHeadOpen", &PageFragments::PhotoHeadOpen, R"(<html><head><title>)"},
        {"PhotoBodyOpen", &PageFragments::PhotoBodyOpen, R"(</title></head><body background="../back.gif"  bgcolor="#)"},
        {"PhotoCenterOpen", &PageFragments::PhotoCenterOpen, R"("><center>)"},
        {"PhotoImageOpen", &PageFragments::PhotoImageOpen, R"(<p><img SRC="  )"},
        {"PhotoImageClose", &PageFragments::PhotoImageClose, R"( "  ><br>)"},
        {"PhotoPageEnd", &PageFragments::PhotoPageEnd, R"(</center></body></html>)"},
        {"ThumbHeadOpen", &PageFragments::ThumbHeadOpen, R"(<html><head><meta name="GENERATOR" content="generateur Zevan pour photos"><title>)"},
        {"ThumbBodyOpen", &PageFragments::ThumbBodyOpen, R"(</title></head><body background="back.gif"  bgcolor="#)"},
        {"ThumbCenterOpen", &PageFragments::ThumbCenterOpen, R"("><center>)"},
        {"CenterOpen", &PageFragments::CenterOpen, R"(<center>)"},
        {"CenterClose", &PageFragments::CenterClose, R"(</center>)"},
        {"ThumbTableOpen", &PageFragments::ThumbTableOpen, R"(<p><br> <table BORDER COLS=4 WIDTH="100%" ><tr>)"},
        {"ThumbCellOpen", &PageFragments::ThumbCellOpen, R"( <td ALIGN=CENTER>  <center><a href="jpeg/)"},
        {"ThumbImageOpen", &PageFragments::ThumbImageOpen, R"( "><img SRC=" )"},
        {"ThumbImageClose", &PageFragments::ThumbImageClose, R"("  ></a>  <br>)"},
        {"ThumbCellClose", &PageFragments::ThumbCellClose, R"( &nbsp;</center></td> )"},
        {"RowOpen", &PageFragments::RowOpen, R"(<tr>   )"},
        {"RowClose", &PageFragments::RowClose, R"(</tr>   )"},
        {"EmptyCell", &PageFragments::EmptyCell, R"(<td><center>&nbsp;</center></td>)"},
        {"TableClose", &PageFragments::TableClose, R"(</table>)"},
        {"NavPreviousOpen", &PageFragments::NavPreviousOpen, R"(<center><p>&nbsp;<a href=" )"},
        {"NavPreviousClose", &PageFragments::NavPreviousClose, R"(">page pr&eacute;c&eacute;dente</a>&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp; <a href="page00.html">retour page de d&eacute;but</a>&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;    )"},
        {"NavNextOpen", &PageFragments::NavNextOpen, R"(<a href=" )"},
        {"NavNextClose", &PageFragments::NavNextClose, R"( ">page_suivante</a></center>)"},
        {"NavStartOnly", &PageFragments::NavStartOnly, R"(<center> &nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp; <a href="page00.html">retour page de d&eacute;but</a>&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;    )"},
        {"NavCenterClose", &PageFragments::NavCenterClose, R"( </center>)"},
        {"PageEnd", &PageFragments::PageEnd, R"(</body></html>)"},
        {"AlbumHeading", &PageFragments::AlbumHeading, R"(<center><p>&nbsp;<font size=+3>Album photo</font></center>)"},
        {"TitleOpen", &PageFragments::TitleOpen, R"(<center><p>&nbsp;<font size=+4>)"},
        {"TitleClose", &PageFragments::TitleClose, R"(</font></center>)"},
        {"LinkCellOpen", &PageFragments::LinkCellOpen, R"( <td><center><a href="  )"},
        {"LinkCellMiddle", &PageFragments::LinkCellMiddle, R"( ">)"},
        {"LinkCellClose", &PageFragments::LinkCellClose, R"( </a></center></td>)"},
        {"LinksOpen", &PageFragments::LinksOpen, R"(<center>)"},
        {"IndexLink", &PageFragments::IndexLink, R"(<p><a href="../index.html">retour page index</a>)"},
        {"AuthorEmailLink", &PageFragments::AuthorEmailLink, R"(<p>mon email : <a href="mailto:)" + email + R"(">)" + email + R"(</a>)"},
        {"AuthorSiteLink", &PageFragments::AuthorSiteLink, R"(<p>N'oubliez pas de visiter <br><a href=")" + site + R"(">mon site web</a>)"},
        {"AuthorPortalLink", &PageFragments::AuthorPortalLink, R"(<br>et de laisser un petit message sur mon livre d'or !<p>et d'utiliser mon portail comme page d'accueil internet<br><a href=")" + portal + R"(">mon portail</a>)"},
        {"LinksPageEnd", &PageFragments::LinksPageEnd, R"(</center><p><br></body></html>)"},
        {"TitleFrameTableOpen", &PageFragments::TitleFrameTableOpen, R"("><table border="0" cellpadding="0" cellspacing="0" style="border-collapse: collapse" bordercolor="#111111" width="100%" id="AutoNumber1">  <tr>    <td width="15%">)"},
        {"TitleFrameTitleOpen", &PageFragments::TitleFrameTitleOpen, R"(<td width="75%">    <p align="center"><b><font size="6" color="#008000">)"},
        {"TitleFrameEnd", &PageFragments::TitleFrameEnd, R"(</font></b></td>    <td width="0%">&nbsp;</td>  </tr></table></body></html>)"},
        {"TitleFrameIndexLink", &PageFragments::TitleFrameIndexLink, R"( <p align="center"><a href="../index.html"target="_top">retour page Index</a></td>)"},
        {"ChoiceHead", &PageFragments::ChoiceHead, R"(<html><head><meta http-equiv="Content-Type"content="text/html; charset=iso-8859-1"><meta name="Author" content="odile.varane"><meta name="GENERATOR" content="generateur Zevan tamblet"><title>choix</title><base target="present"></head><body background="back.gif"  bgcolor="#)"},
        {"ChoiceTableOpen", &PageFragments::ChoiceTableOpen, R"("><table border="0" cellpadding="0" cellspacing="0" width="175" style="border-collapse: collapse" bordercolor="#111111">)"},
        {"ChoiceCellOpen", &PageFragments::ChoiceCellOpen, R"(    <tr>        <td width="177"><center><a target="frame2"  href="jpeg/)"},
        {"ChoiceImageOpen", &PageFragments::ChoiceImageOpen, R"(">        <img border="2" src=")"},
        {"ChoiceCellClose", &PageFragments::ChoiceCellClose, R"(" hspace="2" vspace="2"  ></a></td>    </tr>)"},
        {"ChoiceEnd", &PageFragments::ChoiceEnd, R"(    </table></body></html>)"},
        {"FramesetOpen", &PageFragments::FramesetOpen, R"(<html>    <head>    <meta name="generator" content="generateur Zevan pour photos">    <meta name="keywords"content="tamblet">    <title>Odile VARANE</title> <frameset cols="198,*"  frameborder="no" framespacing="0" border="0" >    <frame name="choix" src="framec00.html" scrolling="auto"  marginwidth="0" marginheight="0" target="framep"  > <frame name= "frame2" src="jpeg/)"},
        {"FramesetClose", &PageFragments::FramesetClose, R"(" scrolling="auto" marginwidth="10" marginheight="10"  ></frameset>    </head>    <body>    </body> </html>)"},
    };
    // clang-format on
    static_assert(sizeof(cases) / sizeof(cases[0]) * sizeof(std::string) == sizeof(PageFragments),
                  "every fragment of PageFragments has its row here");
    // The static_assert above holds only while PageFragments consists of std::string members and
    // nothing else: 51 rows times sizeof(std::string) must equal the struct's size. It counts
    // rows, not which members they name, so each member must appear in exactly one row.
    const PageFragments fragments = buildPageFragments();
    // Every row is checked even after a mismatch, because EXPECT_EQ records a failure and the loop
    // goes on.
    for (const FragmentCase& c : cases) {
        SCOPED_TRACE(c.name);
        // On a mismatch the trace shows the row's name, since the two strings alone do not say
        // which fragment they came from.
        EXPECT_EQ(fragments.*c.field, c.expected);
    }
}

// The head follows the settings' sound choice, whatever came before it.
TEST(PageFragments, SoundChoicesReplaceEachOtherWithoutResidue)
{
    // Default settings; only soundChoice changes in the loop, so any difference between steps
    // comes from the sound alone.
    AlbumSettings settings;
    // Built once and reused across every step, so the frame text must depend on the settings
    // passed in each call, not on anything an earlier call left behind.
    const PageFragments fragments = buildPageFragments();
    // clang-format off
    const std::pair<SoundChoice, const std::string*> sequence[] = {
        {SoundChoice::none, &kHeadNone}, {SoundChoice::wav, &kHeadWav}, {SoundChoice::none, &kHeadNone},
        {SoundChoice::mp3, &kHeadMp3}, {SoundChoice::wav, &kHeadWav}, {SoundChoice::mp3, &kHeadMp3},
    };
    // clang-format on
    int step = 0;
    // The sequence moves to each choice from a different one (none to wav, wav to none, none to
    // mp3, mp3 to wav, wav to mp3), so a bgsound left over from the step before would show in the
    // head.
    for (const auto& [sound, expected] : sequence) {
        // The step number in the trace tells which transition failed, since the same choice
        // appears more than once.
        SCOPED_TRACE(step++);
        // Set before the call so titleFrameText reads the same choice that titleFrameHead is given
        // directly.
        settings.soundChoice = sound;
        // The head on its own must match exactly, trailing blanks included.
        EXPECT_EQ(titleFrameHead(sound), *expected);
        // rfind with position 0 can only find a match starting at 0, so it returns 0 when the
        // frame text begins with the head and npos otherwise; a head found later in the text still
        // fails.
        EXPECT_EQ(titleFrameText(settings, fragments).rfind(*expected, 0), 0u);
    }
}

} // namespace
