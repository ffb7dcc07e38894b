// Runs the window tests inside one application object, as the program does.
#include <QtGlobal>
#include <gtest/gtest.h>

#include "Forms.h"
#include "Product.h"

int main(int Argc, char** Argv)
{
    ::testing::InitGoogleTest(&Argc, Argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication program;
    Application->Initialize();
    Application->SetTitle(product::ProductTitle);
    return RUN_ALL_TESTS();
}
