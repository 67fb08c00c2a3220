// Writes the photos of the browser tests' album into a folder: names with accents, dots,
// '#' and '&', a photo turned by its Exif orientation, dated photos from a camera, and a
// wide-gamut (Display P3) photo with its ICC profile. With --tree, a tree of albums three
// levels deep instead: folder names with accents, dots, '#' and '&', a link loop, a hidden
// folder, an empty one, one that cannot be read (for an ordinary user), and album files
// with a cover, an order and a bad line.
#include "tests/support/jpeg_fixtures.h"
#include "tests/support/photo_segments.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace fixtures;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Smooth, saturated colours, with lines for detail unless the colours alone are measured.
fixtures::JpegRecipe picture(int width, int height, int seed, bool lines = true)
{
    fixtures::JpegRecipe recipe;
    recipe.width = width;
    recipe.height = height;
    recipe.quality = 85;
    recipe.pixels.resize(static_cast<std::size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double u = double(x) / width;
            const double v = double(y) / height;
            std::uint8_t* p = &recipe.pixels[(static_cast<std::size_t>(y) * width + x) * 3];
            const bool line = lines && ((x / 40 + y / 40 + seed) % 7) == 0;
            p[0] = static_cast<std::uint8_t>(line ? 250 : 255 * u);
            p[1] = static_cast<std::uint8_t>(line ? 250 : 255 * (1 - u) * v);
            p[2] = static_cast<std::uint8_t>(line ? 40 : 255 * (1 - v) * ((seed % 3) / 2.0 + 0.2));
        }
    }
    return recipe;
}

void writeTree(const std::string& top)
{
    namespace fs = std::filesystem;
    const auto photo = [&](const std::string& path, int width, int height, int seed, const char* date) {
        fs::create_directories(fs::path(top + path).parent_path());
        Bytes bytes = fixtures::makeJpeg(picture(width, height, seed));
        if (date)
            bytes = withSegments(bytes, {{0xE1, exifSegment({"Canon", "Canon EOS 5D", date, 1})}});
        fixtures::writeFile(top + path, bytes);
    };
    const auto text = [&](const std::string& path, const std::string& content) {
        std::ofstream(top + path, std::ios::binary) << content;
    };
    photo("accueil.jpg", 1600, 1200, 1, "2023:05:01 10:00:00");
    photo("2024/Italie/Rome & Florence #1/colisée.jpg", 2000, 1500, 2, "2024:07:14 09:00:00");
    photo("2024/Italie/Rome & Florence #1/vue.jpg", 1200, 1600, 3, "2024:07:15 18:00:00");
    photo("2024/Italie/Jour 2/place.jpg", 1600, 1000, 4, "2024:07:16 12:00:00");
    photo("2024/Italie/duomo.jpg", 1600, 1200, 5, "2024:07:17 12:00:00");
    photo("Été 2023.v2/plage.jpg", 1600, 1200, 6, "2023:08:02 16:00:00");
    photo(".caché/secret.jpg", 800, 600, 7, nullptr);
    photo("fermé/interdit.jpg", 800, 600, 8, nullptr);
    fs::create_directories(top + "vide");
    text("2024/album.txt", "titre : L'année 2024\nordre : date décroissante\ncouverture : Italie\nbizarre\n");
    text("2024/Italie/album.txt", "description : Rome, Florence & Sienne\ncouverture : duomo.jpg\n");
    fs::create_directory_symlink("../..", top + "2024/Italie/retour");
    fs::permissions(top + "fermé", fs::perms::none);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "--tree") {
        writeTree(std::string(argv[2]) + "/");
        return 0;
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_photos [--tree] FOLDER\n");
        return 2;
    }
    const std::string folder = std::string(argv[1]) + "/";
    const auto write = [&](const std::string& name, const Bytes& bytes) { fixtures::writeFile(folder + name, bytes); };
    write("\xC3\x89t\xC3\xA9 \xC3\xA0 la plage.jpg", // Été à la plage
          withSegments(fixtures::makeJpeg(picture(3000, 2000, 1)),
                       {{0xE1, exifSegment({"Canon", "Canon EOS 5D", "2023:07:14 15:42:10", 1})}}));
    write("2023.07.14 matin.jpg",
          withSegments(fixtures::makeJpeg(picture(2000, 1500, 2)),
                       {{0xE1, exifSegment({"NIKON CORPORATION", "NIKON D750", "2023:07:14 08:05:00", 1, true})}}));
    write("2023.07.15 soir.jpg", fixtures::makeJpeg(picture(1600, 1200, 3)));
    write("a#b&c.jpg", fixtures::makeJpeg(picture(1200, 900, 4)));
    // Stored landscape, shown portrait: the camera was turned a quarter clockwise.
    write("tourn\xC3\xA9"
          "e.jpg",
          withSegments(fixtures::makeJpeg(picture(1600, 1200, 5)),
                       {{0xE1, exifSegment({"Apple", "iPhone 12", "2023:07:13 12:00:00", 6})}}));
    write("large gamme.jpg",
          withSegments(fixtures::makeJpeg(picture(1600, 1000, 6, false)), {{0xE2, iccSegment(displayP3Profile())}}));
    write("petite.jpg", fixtures::makeJpeg(picture(500, 375, 7)));
    return 0;
}
