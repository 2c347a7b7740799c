#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstddef>
#include <cstdint>

// What every fuzz target shares: one application object made once, a private home, no modal box, no socket,
// and the deferred deletions of each input run before the next one.
namespace VlrFuzz {

// Makes the application object (offscreen), points HOME and the XDG folders at a fresh temporary folder,
// answers every modal box without showing it, and quietens the message log. Call from LLVMFuzzerInitialize.
void initialize(int* argc, char*** argv);
// Frees what the input's objects released with deleteLater(). Call at the end of every input.
void finishInput();
// The temporary home made by initialize().
QString homeFolder();
// Writes data into a file of the temporary home and answers its path.
QString writeInput(const QString& name, const uint8_t* data, size_t size);

// Takes the first bytes of an input as cut points: each byte gives the length of the next piece
// (1 + byte % 64) until count pieces are taken or the data ends. The rest is the payload.
struct Split
{
    QList<int> lengths;
    QByteArray payload;
};
Split splitInput(const uint8_t* data, size_t size, int count);

} // namespace VlrFuzz
