/*
 * Turns the command line of the windowless album maker into options, then into album settings, and
 * supplies its help text. parseHeadlessOptions builds a getopt_long table from kOptions, reads the
 * arguments in order, and passes each recognised option and its value to apply, which checks the
 * value and stores it. The first error ends parsing and is returned as French text; --help and
 * --version also end it at once. settingsFromOptions then maps the accepted options onto
 * AlbumSettings, turning negative flags into positive settings.
 */
#include "headless/headless_options.h"

#include "common/program_names.h"
#include "generator/album/album_format.h"
#include "generator/album/album_layout.h"
#include "generator/run/run_host.h"
#include "generator/run/run_machinery.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include <getopt.h>

namespace headless {

using namespace generator;

namespace {

// clang-format off
enum class Id {
    // An enumerator's position becomes its getopt code through codeOf. Rows are found by comparing
    // codes, so kOptions need not list them in this order.
    photos, web, title, format, perFrame, oneFrame, background, colour, sound, indexLink, noAuthorLinks,
    lowerName, lowerExtension, originalUrl, highResUrl, order, downloads, address, pace, jobs, force, flat, verbose,
    help, version
};
// clang-format on

struct OptionRow {
    // Chooses the case in apply and, through codeOf, the code getopt_long returns for this option.
    Id id;
    // The long name without its leading dashes. getopt_long also accepts any prefix that matches
    // only this name.
    const char* name;
    // Becomes required_argument, so the value may follow as --name=value or as the next argument.
    bool takesValue;
};

// clang-format off
constexpr OptionRow kOptions[] = {
    {Id::photos, "photos", true},
    {Id::web, "web", true},
    {Id::title, "title", true},
    {Id::format, "format", true},
    {Id::perFrame, "per-frame", true},
    {Id::oneFrame, "one-frame", false},
    {Id::background, "background", true},
    {Id::colour, "colour", true},
    {Id::sound, "sound", true},
    {Id::indexLink, "index-link", false},
    {Id::noAuthorLinks, "no-author-links", false},
    {Id::lowerName, "lower-name", false},
    {Id::lowerExtension, "lower-ext", false},
    {Id::originalUrl, "original-url", true},
    {Id::highResUrl, "highres-url", true},
    {Id::order, "order", true},
    {Id::downloads, "downloads", true},
    {Id::address, "address", true},
    {Id::pace, "pace", true},
    {Id::jobs, "jobs", true},
    {Id::force, "force", false},
    {Id::flat, "flat", false},
    {Id::verbose, "verbose", false},
    {Id::help, "help", false},
    {Id::version, "version", false},
};
// clang-format on

constexpr int kMostJobs = 1024;

// A word accepted on the command line and the value it selects.
template <typename T>
struct Choice {
    const char* word;
    T value;
};

// Exact, case-sensitive scan of the table. On no match, value is left untouched and false comes
// back.
template <typename T, std::size_t N>
bool pick(const Choice<T> (&choices)[N], const std::string& word, T& value)
{
    for (const Choice<T>& choice : choices) {
        if (word == choice.word) {
            value = choice.value;
            return true;
        }
    }
    return false;
}

constexpr Choice<PhotoOrder> kOrders[] = {{"name", PhotoOrder::name}, {"date", PhotoOrder::date}};
constexpr Choice<BackgroundMode> kBackgrounds[] = {{"image", BackgroundMode::image},
                                                   {"colour", BackgroundMode::colour}};
constexpr Choice<SoundChoice> kSounds[] = {
    {"none", SoundChoice::none}, {"mp3", SoundChoice::mp3}, {"wav", SoundChoice::wav}};
// The word "copy" selects the largest copy made, not a separate copy kind.
constexpr Choice<Downloads> kDownloads[] = {{"copy", Downloads::largestCopy}, {"original", Downloads::original}};
constexpr Choice<Pacing> kPaces[] = {{"jobs", Pacing::jobs}, {"clock", Pacing::clock}};

// getopt's code for an option: clear of 0, 1, '?' and ':', which it returns itself.
int codeOf(Id id)
{
    // Example: Id::photos gets 256 and Id::version, the 25th enumerator, gets 280. Both are above
    // any single character.
    return 256 + static_cast<int>(id);
}

// Why getopt refused a long option the user typed: no name begins so, or several do.
std::string unknownOrAmbiguous(const std::string& argument)
{
    const std::size_t equals = argument.find('=');
    // typed is the text between the leading "--" and any '=': "--fo=x" gives "fo".
    const std::string typed = argument.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
    int matches = 0;
    for (const OptionRow& row : kOptions) {
        if (!typed.empty() && std::string_view(row.name).starts_with(typed))
            ++matches;
    }
    // Example: "fo" starts both "format" and "force", so it is ambiguous; "zz", or an empty name
    // as in "--=x", matches nothing and is unknown.
    return (matches > 1 ? "option ambiguë « --" : "option inconnue « --") + typed + " »";
}

bool isColour(std::string& text)
{
    // Exactly six hex digits. They are uppercased in place, so "1e1e1e" is stored as "1E1E1E"; the
    // caller passes a copy because a refused text may be left partly changed.
    if (text.size() != 6)
        return false;
    for (char& c : text) {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return true;
}

bool isJobCount(const std::string& text, int& jobs)
{
    // At most four digits keeps value at or below 9999, so the arithmetic cannot overflow. The
    // range check then decides: "0" and "1025" are refused, "1" to "1024" are accepted.
    if (text.empty() || text.size() > 4)
        return false;
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    jobs = value;
    return value >= 1 && value <= kMostJobs;
}

// An absolute web address, the only kind a link's preview can fetch.
bool isWebAddress(const std::string& text)
{
    std::string start;
    // Only the first eight characters are lowercased, so the scheme is matched in any case while
    // the rest keeps its case.
    for (const char c : text.substr(0, 8))
        start += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::size_t host = start.rfind("https://", 0) == 0 ? 8 : start.rfind("http://", 0) == 0 ? 7 : 0;
    return host != 0 && text.size() > host && std::none_of(text.begin(), text.end(), [](char c) {
               return static_cast<unsigned char>(c) <= ' ' || c == '"';
           });
}

// Applies one option; returns the error, or "" when the value is good.
std::string apply(HeadlessOptions& o, Id id, const std::string& option, const std::string& value)
{
    const auto bad = [&](const std::string& expected) {
        // Every value error reads as the option, what it expects, and the value given.
        return option + " attend " + expected + ", pas « " + value + " »";
    };
    switch (id) {
    case Id::photos:
        // An empty directory, as in --photos=, is refused here, because the later required-option
        // check tests emptiness.
        if (value.empty())
            return option + " attend un répertoire";
        o.photos = value;
        break;
    case Id::web:
        if (value.empty())
            return option + " attend un répertoire";
        o.web = value;
        break;
    case Id::title: o.title = value; break;
    case Id::format: {
        const AlbumFormat* format = albumFormatNamed(value);
        // The expected words are listed from the format table itself, so the message follows the
        // formats that exist.
        if (!format)
            return bad(albumFormatWords(", ", " ou "));
        o.format = format->id;
        break;
    }
    case Id::perFrame: o.perFrame = value; break;
    case Id::oneFrame: o.oneFrame = true; break;
    case Id::background:
        if (!pick(kBackgrounds, value, o.background))
            return bad("image ou colour");
        // Either background option marks the background as chosen, so an explicit choice can be
        // told from the default.
        o.backgroundChosen = true;
        break;
    case Id::colour: {
        std::string colour = value;
        if (!isColour(colour))
            return bad("six chiffres hexadécimaux RRGGBB");
        o.colour = colour;
        o.backgroundChosen = true;
        break;
    }
    case Id::sound:
        if (!pick(kSounds, value, o.sound))
            return bad("none, mp3 ou wav");
        break;
    case Id::indexLink: o.indexLink = true; break;
    case Id::noAuthorLinks: o.noAuthorLinks = true; break;
    case Id::lowerName: o.lowerName = true; break;
    case Id::lowerExtension: o.lowerExtension = true; break;
    case Id::originalUrl: o.originalUrl = value; break;
    case Id::highResUrl: o.highResUrl = value; break;
    case Id::order: {
        // Picked into a local so o.order is assigned only after a word matched.
        PhotoOrder order = PhotoOrder::name;
        if (!pick(kOrders, value, order))
            return bad("name ou date");
        o.order = order;
        break;
    }
    case Id::downloads:
        if (!pick(kDownloads, value, o.downloads))
            return bad("copy ou original");
        break;
    case Id::address:
        if (!isWebAddress(value))
            return bad("une adresse http:// ou https://");
        o.address = value;
        break;
    case Id::pace:
        if (!pick(kPaces, value, o.pace))
            return bad("jobs ou clock");
        break;
    case Id::jobs:
        if (!isJobCount(value, o.jobs))
            return bad("un nombre entier de 1 à " + std::to_string(kMostJobs));
        break;
    case Id::force: o.force = true; break;
    case Id::flat: o.flat = true; break;
    case Id::verbose: o.verbose = true; break;
    case Id::help: o.help = true; break;
    case Id::version: o.version = true; break;
    }
    // An empty string means the value was accepted.
    return {};
}

} // namespace

ParsedOptions parseHeadlessOptions(const std::vector<std::string>& arguments)
{
    ParsedOptions parsed;
    // The title has a preset value for when --title is not given.
    parsed.options.title = generator::kTitlePreset;
    HeadlessOptions& o = parsed.options;

    std::vector<option> longOptions;
    for (const OptionRow& row : kOptions)
        longOptions.push_back({row.name, row.takesValue ? required_argument : no_argument, nullptr, codeOf(row.id)});
    longOptions.push_back({nullptr, 0, nullptr, 0});
    // getopt_long needs a writable argv with a program name first. The strings in copies own the
    // characters, so copies must not change size once argv points into it.
    std::vector<std::string> copies{common::kAlbumProgram};
    copies.insert(copies.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& copy : copies)
        argv.push_back(copy.data());
    // argv ends with a null pointer, as a C argv does, and the long option table ends with an
    // all-zero row.
    argv.push_back(nullptr);
    const int argc = static_cast<int>(copies.size());

    const auto unexpected = [](const std::string& argument) {
        return "argument inattendu « " + argument + " » (les options commencent par --)";
    };
    // getopt ends its options at "--" without a word; here every argument is an option.
    for (const std::string& argument : arguments) {
        if (argument == "--") {
            parsed.error = unexpected(argument);
            return parsed;
        }
    }

    // "-": arguments are taken in order, a word that is no option comes back as code 1.
    // ":": a missing value comes back as ':'. opterr = 0: the messages are ours, in French.
    ::opterr = 0;
    ::optind = 0;
    for (;;) {
        // Index of the argument this call will read, taken before the call advances optind. It
        // starts at 1 because optind begins at 0.
        const int at = std::max(::optind, 1);
        const int code = ::getopt_long(argc, argv.data(), "-:", longOptions.data(), nullptr);
        if (code == -1)
            break;
        // Clamped to the last argument, since optind can move past the end.
        const std::string argument = copies[static_cast<std::size_t>(std::min(at, argc - 1))];
        // Single-dash words such as "-x" come back from getopt as '?' with a letter, and they are
        // refused here as unexpected, like any bare word.
        if (code == 1 || argument.rfind("--", 0) != 0) {
            parsed.error = unexpected(code == 1 ? std::string(::optarg) : argument);
            return parsed;
        }
        const OptionRow* row = nullptr;
        for (const OptionRow& candidate : kOptions) {
            // For '?' and ':' the code of the option concerned is in optopt; otherwise it is the
            // returned code.
            if (codeOf(candidate.id) == (code == '?' || code == ':' ? ::optopt : code))
                row = &candidate;
        }
        // optopt 0 means no long name matched, or several did. A '?' with a known row is left for
        // the check further down.
        if (code == '?' && (::optopt == 0 || !row)) {
            parsed.error = unknownOrAmbiguous(argument);
            return parsed;
        }
        const std::string name = std::string("--") + row->name;
        if (code == ':') {
            parsed.error = name + " attend une valeur";
            return parsed;
        }
        // A known option refused with '?' is a flag given a value, as in --force=yes.
        if (code == '?') {
            parsed.error = name + " ne prend pas de valeur";
            return parsed;
        }
        // Flags receive an empty value, so getopt's optarg is read only for options that take one.
        parsed.error = apply(o, row->id, name, row->takesValue ? std::string(::optarg) : std::string());
        // --help and --version end parsing at once, so the required-option checks below do not
        // apply to them.
        if (!parsed.error.empty() || o.help || o.version)
            return parsed;
    }
    // The required options are checked only once every argument has been read. jobs 0 means --jobs
    // was not given.
    if (o.photos.empty())
        parsed.error = "--photos est obligatoire (le répertoire des photos)";
    else if (o.web.empty())
        parsed.error = "--web est obligatoire (le répertoire des pages Web)";
    else if (o.jobs != 0 && o.pace != generator::Pacing::jobs)
        parsed.error = "--jobs ne s'emploie qu'avec --pace jobs";
    return parsed;
}

AlbumSettings settingsFromOptions(const HeadlessOptions& o)
{
    AlbumSettings settings;
    // Both folders get a trailing separator, so later paths can be formed by appending a name.
    settings.photoFolder = withTrailingSeparator(o.photos);
    settings.webFolder = withTrailingSeparator(o.web);
    settings.pageFormat = o.format;
    settings.thumbnailsPerFrame = thumbnailsPerFrameFromText(o.perFrame);
    settings.allThumbnailsInOneFrame = o.oneFrame;
    settings.backgroundMode = o.background;
    settings.backgroundColour = o.colour;
    settings.backgroundChosen = o.backgroundChosen;
    settings.soundChoice = o.sound;
    settings.linkToIndex = o.indexLink;
    // The command line offers only turning these off, so the settings are the negations of the
    // flags.
    settings.authorLinks = !o.noAuthorLinks;
    settings.upperCaseName = !o.lowerName;
    settings.upperCaseExtension = !o.lowerExtension;
    // Giving a URL both enables the link and sets its address; without one the link setting keeps
    // its default.
    if (o.originalUrl) {
        settings.linkOriginal = true;
        settings.originalUrl = *o.originalUrl;
    }
    if (o.highResUrl) {
        settings.linkHighRes = true;
        settings.highResUrl = *o.highResUrl;
    }
    settings.albumTitle = o.title;
    settings.photoOrder = o.order;
    // Only the modern format walks subfolders as an album tree, and --flat turns that off.
    settings.albumTree = o.format == PageFormat::modern && !o.flat;
    settings.downloads = o.downloads;
    settings.address = o.address;
    return settings;
}

std::string headlessHelpText()
{
    const std::string program = common::kAlbumProgram;
    // The format list is filled in from the format table, so the help and the accepted words stay
    // the same.
    return "Usage : " + program
        + " --photos RÉPERTOIRE --web RÉPERTOIRE [options]\n"
          "Réalise un album photo HTML sans ouvrir de fenêtre : pages, miniatures et copies des\n"
          "photos JPEG du répertoire --photos, écrites dans le répertoire --web (créé s'il\n"
          "n'existe pas).\n"
          "\n"
          "  --photos DIR                      répertoire des photos (obligatoire)\n"
          "  --web DIR                         répertoire des pages Web (obligatoire)\n"
          "  --title TEXTE                     titre de l'album (mes vacances 2001)\n"
          "  --format "
        + albumFormatWords("|")
        + "\n"
          "                                    avec cadres, sans cadre, les deux (copies de\n"
          "                                    640 pixels) ; modern : pages pour téléphones\n"
          "                                    et grands écrans, copies jusqu'à 2560 pixels\n"
          "                                    (frames)\n"
          "  --per-frame TEXTE                 miniatures par cadre choix, de 4 à 32 (16)\n"
          "  --one-frame                       toutes les miniatures dans un seul cadre choix\n"
          "  --background image|colour         image back.gif ou couleur seule (image ; modern :\n"
          "                                    gris foncé 1E1E1E sans image)\n"
          "  --colour RRGGBB                   couleur de fond (FFFFFF)\n"
          "  --sound none|mp3|wav              fond sonore du bandeau de titre (none)\n"
          "  --index-link                      lien de retour vers ../index.html\n"
          "  --no-author-links                 sans les liens de l'auteur sur page00.html\n"
          "  --lower-name, --lower-ext         nom, extension des images en minuscules\n"
          "  --original-url URL                lien FTP vers les originaux, à cette adresse\n"
          "  --highres-url URL                 lien FTP vers une meilleure résolution\n"
          "  --order name|date                 ordre des photos : par nom, par date de prise\n"
          "                                    de vue (date avec modern, name sinon)\n"
          "  --downloads copy|original         modern : la plus grande copie, ou la photo\n"
          "                                    originale telle quelle (dans original/, et\n"
          "                                    toutes dans album.zip) (copy)\n"
          "  --address URL                     modern : adresse https:// où l'album sera\n"
          "                                    publié, pour l'aperçu des liens partagés\n"
          "                                    (og:image) ; sans elle, pas d'image d'aperçu\n"
          "  --pace jobs|clock                 jobs : au plus N réductions à la fois (jobs) ;\n"
          "                                    clock : une pause après chaque lancement\n"
          "  --jobs N                          réductions simultanées (nombre de processeurs)\n"
          "  --force                           refait toutes les images, même celles à jour\n"
          "  --flat                            modern : le seul répertoire --photos, sans\n"
          "                                    ses sous-répertoires\n"
          "  --verbose                         nomme chaque fichier laissé de côté\n"
          "  --help, --version                 cette aide, la version\n"
          "\n"
          "Avec modern, chaque sous-répertoire qui contient des photos devient un album, avec\n"
          "son chemin de retour ; un fichier album.txt y règle titre, description, couverture,\n"
          "ordre (nom, date, date décroissante) et masquer. Les fichiers qui ne sont pas des\n"
          "photos JPEG sont comptés à la fin.\n"
          "\n"
          "Une nouvelle réalisation dans le même répertoire --web ne refait que les images\n"
          "dont la photo a changé (le fichier caché .varnook-images s'en souvient) ; une page\n"
          "qui serait identique n'est pas réécrite. À la fin, toutes les images nommées par les pages sont\n"
          "vérifiées. Statut de sortie :\n"
          "0 album complet, 1 échec ou images manquantes (listées), 2 option erronée (rien\n"
          "n'est écrit).\n";
}

} // namespace headless
