#include "common/program_names.h"
#include "resizer/failure.h"
#include "resizer/output_file.h"
#include "resizer/resize_job.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <unistd.h>

namespace {

// Console output that cannot be written (a closed pipe, a full disk) is lost; it never
// changes the job's outcome or status.
void printLine(const std::string& text)
{
    std::fputs(text.c_str(), stdout);
    std::fputs("\r\n", stdout);
}

void printUsage()
{
    const std::string program = common::kResizerProgram;
    printLine("Usage: " + program + " [size] [input] [output]");
    printLine("Example: " + program + " 640 input.jpg output.jpg");
}

// clang-format off
void printHelp()
{
    printUsage();
    printLine("");
    printLine("R\xC3\xA9" "duit ou agrandit une photo JPEG, PNG, HEIC ou AVIF pour que son plus grand c\xC3\xB4t\xC3\xA9");
    printLine("mesure [size] pixels (filtre Lanczos3), et l'enregistre en JPEG de qualit\xC3\xA9 90 sous [output],");
    printLine("redress\xC3\xA9" "e selon son orientation. La transparence est pos\xC3\xA9" "e sur du blanc, les images de 10");
    printLine(" \xC3\xA0 16 bits ramen\xC3\xA9" "es \xC3\xA0 8 bits, et d'une image anim\xC3\xA9" "e seule la premi\xC3\xA8re est prise.");
    printLine("Une entr\xC3\xA9" "e progressive donne une sortie progressive ; une entr\xC3\xA9" "e en niveaux de gris");
    printLine("donne une image RVB grise. Un fichier de sortie existant n'est remplac\xC3\xA9 qu'une fois");
    printLine("la nouvelle image enti\xC3\xA8rement \xC3\xA9" "crite ; une sortie qui n'est pas un fichier ordinaire");
    printLine("(p\xC3\xA9riph\xC3\xA9rique, tube, socket, r\xC3\xA9pertoire) est refus\xC3\xA9" "e. La copie garde le profil");
    printLine("de couleurs ICC de l'entr\xC3\xA9" "e et aucune autre m\xC3\xA9tadonn\xC3\xA9" "e.");
    printLine("");
    printLine("Statut de sortie : 0 image \xC3\xA9" "crite, 1 \xC3\xA9" "chec (taille invalide ou image non produite),");
    printLine("2 mauvais nombre d'arguments. Chaque \xC3\xA9" "chec dit pourquoi sur la sortie d'erreur, en une ligne");
    printLine("\"brunsk: raison\".");
    printLine("");
    printLine("D'autres paires [size] [output] peuvent suivre : l'image n'est alors d\xC3\xA9" "cod\xC3\xA9" "e qu'une fois,");
    printLine("chaque sortie est celle qu'aurait donn\xC3\xA9" "e la forme \xC3\xA0 trois arguments et a sa ligne ;");
    printLine("le statut est 1 si l'une d'elles n'a pas pu \xC3\xAA" "tre produite.");
    printLine("");
    printLine("--sequential : des copies s\xC3\xA9quentielles (non progressives) m\xC3\xAA" "me d'une entr\xC3\xA9" "e progressive ;");
    printLine("les pixels sont les m\xC3\xAA" "mes, l'encodage est plusieurs fois plus rapide et moins gourmand en");
    printLine("m\xC3\xA9moire, les fichiers un peu plus gros.");
    printLine("--facts : la copie garde de l'Exif la date de prise de vue, l'appareil et l'exposition,");
    printLine("rien d'autre (ni position GPS, ni num\xC3\xA9ro de s\xC3\xA9rie, ni orientation).");
    printLine("--quality=N : qualit\xC3\xA9 JPEG de 1 \xC3\xA0 100 (90).");
}
// clang-format on

} // namespace

int main(int argc, char** argv)
{
    // Under a file-size limit the write fails (EFBIG), the temporary file is removed and the
    // job reports its failure, instead of the limit killing the process mid-write.
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
    resizer::removeOutputOnSignals();
    printLine("Quillot JPEG Resizer CMD 0.1");
    auto scans = resizer::CopyScans::likePhoto;
    resizer::CopyStyle style;
    int first = 1; // the first positional argument
    for (; first < argc; ++first) {
        const std::string_view option = argv[first];
        if (option == "--sequential") {
            scans = resizer::CopyScans::sequential;
        } else if (option == "--facts") {
            style.keepFacts = true;
        } else if (option.rfind("--quality=", 0) == 0) {
            const auto quality = resizer::parseSizeArgument(argv[first] + 10);
            if (!quality || *quality < 1 || *quality > 100)
                return 2;
            style.quality = static_cast<int>(*quality);
        } else {
            break;
        }
    }
    const int count = argc - first;
    if (count == 0) {
        printUsage();
        return 0;
    }
    if (count == 1 && (std::strcmp(argv[first], "--help") == 0 || std::strcmp(argv[first], "-h") == 0)) {
        printHelp();
        return 0;
    }
    if (count == 1 && std::strcmp(argv[first], "--version") == 0)
        return 0;
    // SIZE INPUT OUTPUT, then any number of further SIZE OUTPUT pairs for the same input.
    if (count < 3 || (count - 3) % 2 != 0)
        return 2;

    // argument indexes of a size and its output
    std::vector<std::pair<int, int>> pairs = {{first, first + 2}};
    for (int i = first + 3; i < argc; i += 2)
        pairs.emplace_back(i, i + 1);
    std::vector<std::pair<std::int32_t, std::string>> outputs;
    for (const auto& [sizeAt, outputAt] : pairs) {
        const auto size = resizer::parseSizeArgument(argv[sizeAt]);
        if (!size) {
            std::fflush(stdout);
            std::fprintf(stderr, "%s: '%s' is not a valid integer value\r\n", common::kResizerProgram, argv[sizeAt]);
            return 1;
        }
        outputs.emplace_back(*size, argv[outputAt]);
    }
    const std::string input = argv[first + 1];
    // On a terminal a name could carry escape sequences; elsewhere (varnook's pipe, a log)
    // the bytes pass unchanged.
    std::string name = resizer::displayName(input);
    if (::isatty(STDOUT_FILENO))
        name = resizer::escapeForTerminal(name);
    std::vector<resizer::OutputOutcome> outcomes;
    try {
        outcomes = resizer::resizeJpegFile(input, outputs, scans, style);
    } catch (const std::exception& e) {
        outcomes.assign(outputs.size(), {false, resizer::reasonOf(e)});
    }
    int status = 0;
    for (const resizer::OutputOutcome& outcome : outcomes) {
        if (outcome.written) {
            printLine("Successfully resized " + name + ".");
            continue;
        }
        printLine("Failed to resize " + name + "!");
        // Then why, on the error output, one line per failed output: "brunsk: " and the
        // reason in French, without the name, for varnook to show beside the photo's.
        std::fflush(stdout);
        std::fputs(("brunsk: " + outcome.reason + "\n").c_str(), stderr);
        status = 1;
    }
    return status;
}
