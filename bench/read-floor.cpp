// read-floor SOURCE [TARGET]: the least that a run of salvage-file must do.
// It reads the whole file with one read into one block reserved as the
// engine's input is, and with TARGET writes that block to it with one write.
#include <cstdio>
#include <exception>

#include "Classes.h"

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: read-floor SOURCE [TARGET]\n");
        return 2;
    }
    try {
        TMemoryStream source;
        source.LoadFromFile(argv[1]);
        if (argc == 3) {
            TFileStream target(argv[2], fmCreate);
            if (target.Write(source.Memory(), source.Size()) != source.Size())
                throw EWriteError();
            target.Close();
        }
    } catch (const std::exception& E) {
        std::fprintf(stderr, "%s\n", E.what());
        return 1;
    }
    return 0;
}
