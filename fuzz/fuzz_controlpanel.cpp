// Fuzz target: a control-panel file counted and then read into scenes, panels and controls over a small device
// tree, without the widget factory (no QML is built), as opening a design does.
#include "CComposite.h"
#include "FuzzSupport.h"
#include "HBlock.h"
#include "HChassis.h"
#include "HRoot.h"
#include "MModel.h"
#include "WDelegate.h"
#include "XControlCounter.h"

#include <memory>

namespace {

HChassis* addChassis(HRoot* root, const QString& label, int id)
{
    auto* chassis = new HChassis();
    chassis->setLabel(label);
    chassis->setNodeID(id);
    root->addNode(chassis);
    return chassis;
}

void addBlock(HChassis* chassis, const QString& label, int id)
{
    auto* block = new HBlock();
    block->setLabel(label);
    block->setNodeID(id);
    chassis->addNode(block);
}

MModel* g_model = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    VlrFuzz::initialize(argc, argv);
    WDelegate::instance()->setFactory(nullptr);
    g_model = new MModel();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = VlrFuzz::writeInput(QStringLiteral("input.cpf"), data, size);
    // A design over the limit is refused before anything is built.
    if (XControlCounter::count(path) > XControlCounter::kMaxControls) {
        VlrFuzz::finishInput();
        return 0;
    }
    {
        auto root = std::make_unique<HRoot>();
        HChassis* main = addChassis(root.get(), QStringLiteral("Main Rack"), 12);
        addBlock(main, QStringLiteral("Gain 1"), 7);
        addBlock(main, QStringLiteral("Gain 2"), 8);
        addBlock(addChassis(root.get(), QStringLiteral("Annex"), 0), QStringLiteral("Gain 1"), 7);
        auto panel = std::make_unique<CComposite>();
        panel->setModel(g_model);
        panel->loadControl(root.get(), nullptr, path, QString());
        panel.reset();
    }
    VlrFuzz::finishInput();
    return 0;
}
