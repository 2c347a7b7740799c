// Fuzz target: a project file read into a device tree and a project record, as opening a design does.
#include "FuzzSupport.h"
#include "HRoot.h"
#include "MProject.h"
#include "XVLPHandler.h"

#include <memory>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    VlrFuzz::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = VlrFuzz::writeInput(QStringLiteral("input.vlp"), data, size);
    {
        auto root = std::make_unique<HRoot>();
        auto project = std::make_unique<MProject>();
        // The first byte chooses between a first read and a reload over the same tree.
        const bool reload = size > 0 && (data[0] & 1);
        XVLPHandler::load(path, root.get(), project.get(), false);
        if (reload)
            XVLPHandler::load(path, root.get(), project.get(), true);
    }
    VlrFuzz::finishInput();
    return 0;
}
