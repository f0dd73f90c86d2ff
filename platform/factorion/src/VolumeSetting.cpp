/*
 * Applies a volume to 16-bit sound as it is pulled. The setting is one atomic that GetSample reads
 * once per sample, so a change takes effect at the next pull. Scaled reuses m_values and m_output,
 * so a scaled sample lasts only until the next scaling.
 */
#include "VolumeSetting.h"

#include <algorithm>
#include <cstring>

#include "base/com/Trace.h"

HRESULT CVolumeSetting::SetVolume(INT percent) {
    // Out-of-range values are clamped, not refused: 150 becomes 100.
    m_volume = std::clamp(percent, 0, kFullVolume);
    return S_OK;
}

HRESULT CVolumeSetting::GetVolume(INT* percent) {
    if (!percent) return E_POINTER;
    *percent = m_volume;
    return S_OK;
}

MediaSample* CVolumeSetting::GetSample() {
    if (!Input()) return nullptr;
    MediaSample* input = Input()->GetSample();
    if (!input) return nullptr;
    if (input->kind != SAMPLE_KIND_AUDIO || input->sound.bits != 16) {
        TRACE_LINE(u"Cannot set the volume of a sample of kind %d, %d bits", input->kind,
                   input->kind == SAMPLE_KIND_AUDIO ? input->sound.bits : 0);
        return nullptr;
    }
    const INT volume = m_volume;
    if (volume == kFullVolume) return input;
    return win::GuardedCall(static_cast<MediaSample*>(nullptr),
                            [&] { return Scaled(*input, volume); });
}

MediaSample* CVolumeSetting::Scaled(const MediaSample& input, INT volume) {
    // An odd last byte is dropped: 7 bytes give 3 values.
    const std::size_t count = input.sound.data ? std::max(input.sound.length, 0) / 2 : 0;
    // At least one element keeps the data pointer non-null for empty sound.
    m_values.resize(std::max<std::size_t>(count, 1));
    if (count) std::memcpy(m_values.data(), input.sound.data, count * 2);
    for (std::size_t i = 0; i < count; ++i)
        m_values[i] = static_cast<std::int16_t>(m_values[i] * volume / kFullVolume);
    m_output = input;
    m_output.sound.data = reinterpret_cast<BYTE*>(m_values.data());
    m_output.sound.length = static_cast<INT>(count * 2);
    m_output.sound.capacity = static_cast<INT>(m_values.size() * 2);
    return &m_output;
}
