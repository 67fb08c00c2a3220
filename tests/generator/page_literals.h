/*
 * Declares one inline const char* constant per fixed text, so every test that includes the header
 * shares one definition of each. Tests join them with names, colours and CRLF to build expected
 * pages and compare them byte for byte. Most names match PageFragments members. The title frame's
 * head is split into a start, a sound part and an end. The three author links form one constant.
 * The choice pages' previous and next texts have no row in the fragment table test.
 */
#pragma once

// The album's fixed page texts, typed here once more, independently of the generator's
// fragment table, as ISO-8859-1 bytes: the expected pages are assembled from these, so a
// wrong blank in either place shows as a difference.
namespace literals {

inline const char* const PhotoHeadOpen = "<html><head><title>";
// Left open after bgcolor="#: the colour's digits follow, then PhotoCenterOpen closes the quote
// and the body tag.
inline const char* const PhotoBodyOpen = "</title></head><body background=\"../back.gif\"  bgcolor=\"#";
inline const char* const PhotoCenterOpen = "\"><center>";
// The image name goes between the two blanks after SRC=" and the blank that opens PhotoImageClose,
// so those blanks end up inside the attribute value.
inline const char* const PhotoImageOpen = "<p><img SRC=\"  ";
inline const char* const PhotoImageClose = " \"  ><br>";
inline const char* const PhotoPageEnd = "</center></body></html>";

inline const char* const ThumbHeadOpen =
    "<html><head><meta name=\"GENERATOR\" content=\"generateur Zevan pour photos\"><title>";
inline const char* const ThumbBodyOpen = "</title></head><body background=\"back.gif\"  bgcolor=\"#";
inline const char* const ThumbCenterOpen = "\"><center>";
inline const char* const CenterOpen = "<center>";
inline const char* const CenterClose = "</center>";
// The table starts with a row already open; RowClose and RowOpen separate later rows, and
// EmptyCell fills the unused cells.
inline const char* const ThumbTableOpen = "<p><br> <table BORDER COLS=4 WIDTH=\"100%\" ><tr>";
// Thumbnail links point into jpeg/, while PhotoBodyOpen's background is ../back.gif, one folder up
// from the photo pages.
inline const char* const ThumbCellOpen = " <td ALIGN=CENTER>  <center><a href=\"jpeg/";
inline const char* const ThumbImageOpen = " \"><img SRC=\" ";
inline const char* const ThumbImageClose = "\"  ></a>  <br>";
inline const char* const ThumbCellClose = " &nbsp;</center></td> ";
inline const char* const RowOpen = "<tr>   ";
inline const char* const RowClose = "</tr>   ";
inline const char* const EmptyCell = "<td><center>&nbsp;</center></td>";
inline const char* const TableClose = "</table>";
// Ends inside href after a blank; the previous page's name follows, then NavPreviousClose closes
// the quote and adds the link back to page00.html.
inline const char* const NavPreviousOpen = "<center><p>&nbsp;<a href=\" ";
inline const char* const NavPreviousClose =
    "\">page pr&eacute;c&eacute;dente</a>&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp; <a href=\"page00.html\">retour page de "
    "d&eacute;but</a>&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;    ";
inline const char* const NavNextOpen = "<a href=\" ";
inline const char* const NavNextClose = " \">page_suivante</a></center>";
// Used when there is no previous page: the same return link as NavPreviousClose, with the same run
// of non-breaking spaces.
inline const char* const NavStartOnly =
    "<center> &nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp; <a href=\"page00.html\">retour page de "
    "d&eacute;but</a>&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;    ";
inline const char* const NavCenterClose = " </center>";
inline const char* const PageEnd = "</body></html>";
inline const char* const AlbumHeading = "<center><p>&nbsp;<font size=+3>Album photo</font></center>";
inline const char* const TitleOpen = "<center><p>&nbsp;<font size=+4>";
inline const char* const TitleClose = "</font></center>";
inline const char* const LinkCellOpen = " <td><center><a href=\"  ";
inline const char* const LinkCellMiddle = " \">";
inline const char* const LinkCellClose = " </a></center></td>";
inline const char* const LinksOpen = "<center>";
inline const char* const IndexLink = "<p><a href=\"../index.html\">retour page index</a>";
// The three author fragments, AuthorEmailLink then AuthorSiteLink then AuthorPortalLink, written
// as a single text, so expected pages hold them in that order with nothing between them.
inline const char* const AuthorLinks =
    "<p>mon email : <a href=\"mailto:auteur@varnook.example\">auteur@varnook.example</a>"
    "<p>N'oubliez pas de visiter <br><a href=\"https://varnook.example/\">mon site web</a>"
    "<br>et de laisser un petit message sur mon livre d'or !<p>et d'utiliser mon portail comme page d'accueil "
    "internet<br><a href=\"https://varnook.example/portail.html\">mon portail</a>";
inline const char* const LinksPageEnd = "</center><p><br></body></html>";

// Same bytes as kHeadStart in the fragment test, typed separately.
inline const char* const TitleFrameHeadStart =
    "<!doctype html public \"-//w3c//dtd html 4.0 transitional//en\"><html><head>"
    "   <meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\">"
    "   <meta name=\"Author\" content=\"odile.varane\">"
    "   <meta name=\"GENERATOR\" content=\"generateur Zevan pour photos\">";
// Two blanks here plus the eight that open TitleFrameHeadEnd give the ten blanks between </title>
// and </head>. The sound versions end with one blank, so nine blanks follow loop=10>.
inline const char* const SoundNone = "   <title>frame1</title>  ";
inline const char* const SoundMp3 = "   <title>frame1</title> <bgsound src=\"son.mp3\" loop=10> ";
inline const char* const SoundWav = "   <title>frame1</title> <bgsound src=\"son.wav\" loop=10> ";
inline const char* const TitleFrameHeadEnd = "        </head><body background=\"back.gif\"  bgcolor=\"#";
inline const char* const TitleFrameTableOpen =
    "\"><table border=\"0\" cellpadding=\"0\" cellspacing=\"0\" style=\"border-collapse: collapse\" "
    "bordercolor=\"#111111\" width=\"100%\" id=\"AutoNumber1\">  <tr>    <td width=\"15%\">";
inline const char* const TitleFrameTitleOpen =
    "<td width=\"75%\">    <p align=\"center\"><b><font size=\"6\" color=\"#008000\">";
inline const char* const TitleFrameEnd =
    "</font></b></td>    <td width=\"0%\">&nbsp;</td>  </tr></table></body></html>";
// No blank between the href value and target; pages compare byte for byte, so the missing blank
// must stay.
inline const char* const TitleFrameIndexLink =
    " <p align=\"center\"><a href=\"../index.html\"target=\"_top\">retour page Index</a></td>";

// No blank between the http-equiv value and content, as in the fragment table.
inline const char* const ChoiceHead =
    "<html><head><meta http-equiv=\"Content-Type\"content=\"text/html; charset=iso-8859-1\"><meta name=\"Author\" "
    "content=\"odile.varane\"><meta name=\"GENERATOR\" content=\"generateur Zevan tamblet\"><title>choix</title><base "
    "target=\"present\"></head><body background=\"back.gif\"  bgcolor=\"#";
inline const char* const ChoiceTableOpen =
    "\"><table border=\"0\" cellpadding=\"0\" cellspacing=\"0\" width=\"175\" style=\"border-collapse: collapse\" "
    "bordercolor=\"#111111\">";
inline const char* const ChoiceCellOpen =
    "    <tr>        <td width=\"177\"><center><a target=\"frame2\"  href=\"jpeg/";
inline const char* const ChoiceImageOpen = "\">        <img border=\"2\" src=\"";
inline const char* const ChoiceCellClose = "\" hspace=\"2\" vspace=\"2\"  ></a></td>    </tr>";
inline const char* const ChoiceEnd = "    </table></body></html>";
// The previous and next texts close a link to another choice page. ChoicePreviousClose spells é as
// the numeric reference &#233;, not the &eacute; used by NavPreviousClose, so each keeps its own
// spelling.
inline const char* const ChoicePreviousOpen = " <tr> <td><p align=\"center\"><a target= \"choix\"  href= \"";
inline const char* const ChoicePreviousClose = "\" >pr&#233;c&#233;dentes</a> </td>    </tr>";
// Unlike ChoicePreviousClose, this text has a blank after the link's words and none before </td>.
inline const char* const ChoiceNextClose = "\" >suivantes </a></td>    </tr>";

// Ends inside the second frame's src, after jpeg/; the first photo page's name follows, then
// FramesetClose.
inline const char* const FramesetOpen =
    "<html>    <head>    <meta name=\"generator\" content=\"generateur Zevan pour photos\">    <meta "
    "name=\"keywords\"content=\"tamblet\">    <title>Odile VARANE</title> <frameset cols=\"198,*\"  "
    "frameborder=\"no\" framespacing=\"0\" border=\"0\" >    <frame name=\"choix\" src=\"framec00.html\" "
    "scrolling=\"auto\"  marginwidth=\"0\" marginheight=\"0\" target=\"framep\"  > <frame name= \"frame2\" "
    "src=\"jpeg/";
inline const char* const FramesetClose =
    "\" scrolling=\"auto\" marginwidth=\"10\" marginheight=\"10\"  ></frameset>    </head>    <body>    </body> "
    "</html>";

// writePage adds one CRLF after a page's text, so an expected file is its assembled text followed
// by this.
inline const char* const CRLF = "\r\n";

} // namespace literals
