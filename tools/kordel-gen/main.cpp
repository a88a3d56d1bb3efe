// kordel-gen <file> [workplaces] [activities]: writes a generated Kordel.ini.
#include "KordelGen.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

int main(int argc, char** argv) {
    if (argc < 2 || argc > 4) {
        std::fprintf(stderr, "usage: kordel-gen <file> [workplaces] [activities]\n");
        return 2;
    }
    kordelgen::Counts c;
    if (argc > 2) c.workplaces = std::atoi(argv[2]);
    if (argc > 3) c.activities = std::atoi(argv[3]);
    // Binary mode keeps the CR LF line ends as they were generated.
    std::ofstream out(argv[1], std::ios::binary);
    out << kordelgen::MakeKordelIni(c);
    // A file that could not be opened leaves the stream failed, which gives status 1 here.
    return out ? 0 : 1;
}
