// Fuzz target: a design archive (".cpz") unpacked as opening a design does. Besides crashes, a file written
// anywhere but the extraction folder is a finding.
#include "FuzzSupport.h"
#include "UArchive.h"
#include "UArchiveHeader.h"
#include "UInstanceFolder.h"

#include <QDirIterator>
#include <QSet>
#include <cstdio>
#include <cstdlib>

namespace {

QString g_input;
QString g_extraction;

// Every file below the home folder except the input and what lies in the extraction folder.
QSet<QString> filesOutsideExtraction()
{
    QSet<QString> files;
    QDirIterator it(VlrFuzz::homeFolder(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path == g_input || path.startsWith(g_extraction + QLatin1Char('/')))
            continue;
        files.insert(path);
    }
    return files;
}

QSet<QString> g_before;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    VlrFuzz::initialize(argc, argv);
    g_extraction = VlrFuzz::homeFolder() + QStringLiteral("/extract");
    UInstanceFolder::setExtractionFolder(g_extraction);
    g_input = VlrFuzz::homeFolder() + QStringLiteral("/input.cpz");
    VlrFuzz::writeInput(QStringLiteral("input.cpz"), nullptr, 0);
    g_before = filesOutsideExtraction();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    VlrFuzz::writeInput(QStringLiteral("input.cpz"), data, size);
    QString path = g_input;
    UArchive::instance()->openDesign(path);
    UArchive::instance()->clear();
    VlrFuzz::finishInput();
    const QSet<QString> after = filesOutsideExtraction();
    if (after != g_before) {
        for (const QString& file : after - g_before)
            std::fprintf(stderr, "FUZZ: written outside the extraction folder: %s\n", qPrintable(file));
        std::abort();
    }
    return 0;
}
