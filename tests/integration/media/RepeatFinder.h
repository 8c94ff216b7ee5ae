// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QByteArray>
#include <QHash>

#include <cstdint>
#include <cstring>

// Finds audio heard twice in a capture of interleaved 16-bit stereo: every block of
// the capture that already appeared, sample for sample, less than maxLag before it.
// A decoder fed the same frames again gives the same samples again, while music that
// merely sounds alike never does.
inline double repeatedSeconds(const QByteArray& pcm, int rate, double maxLagSeconds)
{
    constexpr int frameBytes = 4;
    constexpr int blockFrames = 1024;
    constexpr int blockBytes = blockFrames * frameBytes;
    const auto* data = reinterpret_cast<const unsigned char*>(pcm.constData());
    const qsizetype frames = pcm.size() / frameBytes;
    if (frames < 2 * blockFrames)
        return 0;
    // A rolling hash of the block starting at every frame.
    constexpr std::uint64_t base = 1099511628211ULL;
    std::uint64_t power = 1;
    for (int i = 1; i < blockFrames; ++i)
        power *= base;
    auto frameValue = [&](qsizetype f) {
        std::uint32_t v;
        std::memcpy(&v, data + f * frameBytes, frameBytes);
        return static_cast<std::uint64_t>(v) + 1;
    };
    QMultiHash<std::uint64_t, qsizetype> starts;
    std::uint64_t h = 0;
    for (qsizetype f = 0; f < blockFrames; ++f)
        h = h * base + frameValue(f);
    const auto maxLag = static_cast<qsizetype>(maxLagSeconds * rate);
    qsizetype repeatedBlocks = 0;
    static const QByteArray silence(blockBytes, '\0');
    for (qsizetype start = 0;; ++start) {
        const unsigned char* block = data + start * frameBytes;
        if (start % blockFrames == 0 && std::memcmp(block, silence.constData(), blockBytes) != 0) {
            for (auto it = starts.constFind(h); it != starts.cend() && it.key() == h; ++it) {
                const qsizetype lag = start - it.value();
                if (lag >= blockFrames && lag <= maxLag &&
                    std::memcmp(block, data + it.value() * frameBytes, blockBytes) == 0) {
                    ++repeatedBlocks;
                    break;
                }
            }
        }
        starts.insert(h, start);
        if (start + blockFrames >= frames)
            break;
        h = h - frameValue(start) * power;
        h = h * base + frameValue(start + blockFrames);
    }
    return static_cast<double>(repeatedBlocks) * blockFrames / rate;
}
