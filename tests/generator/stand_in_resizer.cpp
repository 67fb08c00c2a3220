// Stands in for the resizer where a test launches thousands of jobs: it copies the input to
// each output (brunsk SIZE IN OUT [SIZE OUT]...), a whole JPEG where the pages expect one.
#include <cstdio>

namespace {

bool copy(const char* from, const char* to)
{
    std::FILE* in = std::fopen(from, "rb");
    if (!in)
        return false;
    std::FILE* out = std::fopen(to, "wb");
    if (!out) {
        std::fclose(in);
        return false;
    }
    char buffer[1 << 14];
    bool good = true;
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;)
        good = good && std::fwrite(buffer, 1, n, out) == n;
    good = !std::ferror(in) && good;
    std::fclose(in);
    return std::fclose(out) == 0 && good;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4 || argc % 2 != 0)
        return 2;
    bool good = copy(argv[2], argv[3]);
    for (int i = 5; i < argc; i += 2)
        good = copy(argv[2], argv[i]) && good;
    return good ? 0 : 1;
}
