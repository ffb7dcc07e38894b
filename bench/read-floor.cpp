// read-floor SOURCE [TARGET]: the least that a run of salvage-file must do.
// It reads the whole file with one read into one block reserved as the
// engine's input is, and with TARGET writes that block to it with one write.
#include <cstdio>
#include <exception>

#include "Classes.h"

int main(int Argc, char** Argv)
{
    if (Argc != 2 && Argc != 3) {
        std::fprintf(stderr, "usage: read-floor SOURCE [TARGET]\n");
        return 2;
    }
    try {
        TMemoryStream source;
        source.LoadFromFile(Argv[1]);
        if (Argc == 3) {
            TFileStream target(Argv[2], fmCreate);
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
