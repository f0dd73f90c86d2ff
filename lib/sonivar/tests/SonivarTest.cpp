// The audio tempo and pitch filter, fed by a generated tone.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "DirectSoundTouch.h"
#include "ToneSource.h"
#include "base/com/Bstr.h"
#include "base/com/ComPtr.h"
#include "base/com/Guid.h"
#include "sonivar/Sonivar.h"

namespace {

// A filter made through the export, with its three faces.
struct Filter {
    // The stream comes from GetOutput and not from As, because the filter refuses
    // IID_IMediaStream. A failed step is only recorded here, and the test goes on with whatever
    // pointers it got.
    Filter() {
        EXPECT_EQ(CreateSonivar(sonivar.PutVoid()), S_OK);
        EXPECT_EQ(sonivar.As(IID_IAudioInput, input), S_OK);
        ComPtr<IAudioOutput> audioOutput;
        EXPECT_EQ(sonivar.As(IID_IAudioOutput, audioOutput), S_OK);
        EXPECT_EQ(audioOutput->GetOutput(output.Put()), S_OK);
    }

    // Asks for a new description on each call, so the answer follows the settings of that moment.
    // -1.0 means there was no description, which no expected length can match.
    double StatedLength() const {
        ComPtr<IStreamInfo> info;
        EXPECT_EQ(output->GetStreamInfo(info.Put()), S_OK);
        return info ? info->GetLength() : -1.0;
    }

    ComPtr<ISonivar> sonivar;
    ComPtr<IAudioInput> input;
    ComPtr<IMediaStream> output;
};

// A source held by the test: the reference it is made with.
ComPtr<CToneSource> NewSource(ToneSpec spec) {
    ComPtr<CToneSource> source;
    // Attach takes over the first reference without adding one, so RefCount() reads 1 while the
    // test alone holds the source.
    source.Attach(new CToneSource(std::move(spec)));
    return source;
}

// What the output gave: every sample's PCM values and time fields.
struct Pulled {
    INT channels = 0;
    INT sampleRate = 0;
    // Interleaved: channel c of frame f is at f * channels + c.
    std::vector<std::int16_t> values;
    // One entry for each sample pulled, in units of 100 ns, so 3 seconds is 30000000.
    std::vector<LONGLONG> times;
    std::vector<INT> durations;

    // Before the first sample channels is 0, which must not be divided by.
    std::size_t Frames() const { return channels ? values.size() / channels : 0; }
    // Largest absolute value in 16-bit units over all channels. The range is cut at the last
    // frame, and an empty range gives 0.
    double PeakOf(std::size_t firstFrame, std::size_t frames) const {
        double peak = 0.0;
        for (std::size_t f = firstFrame; f < std::min(Frames(), firstFrame + frames); ++f)
            for (INT c = 0; c < channels; ++c)
                peak = std::max(peak, std::abs(static_cast<double>(values[f * channels + c])));
        return peak;
    }
    // Root mean square with full scale as 1.0. A sine of amplitude A gives A / sqrt(2), about
    // 0.354 for 0.5, which is what the channel test compares with.
    double ChannelRms(INT channel) const {
        double sum = 0.0;
        for (std::size_t f = 0; f < Frames(); ++f) {
            const double v = values[f * channels + channel] / 32768.0;
            sum += v * v;
        }
        return Frames() ? std::sqrt(sum / Frames()) : 0.0;
    }
};

// Adds one sample's values to the end and notes its times. The format fields are overwritten each
// time, so they show the last sample's. The values are copied, so nothing keeps pointing into the
// filter's buffer.
void Append(Pulled& pulled, const MediaSample& sample) {
    EXPECT_EQ(sample.kind, SAMPLE_KIND_AUDIO);
    pulled.channels = sample.sound.channels;
    pulled.sampleRate = sample.sound.sampleRate;
    // The length is in bytes, two for each value.
    const std::size_t count = static_cast<std::size_t>(sample.sound.length) / 2;
    const std::size_t start = pulled.values.size();
    pulled.values.resize(start + count);
    if (count) std::memcpy(pulled.values.data() + start, sample.sound.data, count * 2);
    pulled.times.push_back(sample.time);
    pulled.durations.push_back(sample.duration);
}

// Takes samples until the output gives none, stepping on after each; at most `limit` samples.
Pulled PullUntilNull(IMediaStream* output, int limit = 100000) {
    Pulled pulled;
    // The limit keeps a filter that never ends its output from hanging the test.
    for (int i = 0; i < limit; ++i) {
        MediaSample* sample = output->GetSample();
        if (!sample) break;
        Append(pulled, *sample);
        // The result of Next is ignored here: the null from GetSample ends the loop. The tail test
        // checks that the two agree.
        output->Next();
    }
    return pulled;
}

// Length and sample rate of an unchanged ToneSpec{}. Tests that use one compare against these, so
// they must stay equal to its defaults.
constexpr double kSeconds = 10.0;
constexpr INT kRate = 44100;

}  // namespace

TEST(Sonivar, CreateNeedsAnOutPointer) {
    EXPECT_EQ(CreateSonivar(nullptr), E_POINTER);
}

TEST(Sonivar, AnswersItsThreeInterfacesButNotTheStream) {
    Filter filter;
    ComPtr<IUnknown> unknown;
    ASSERT_EQ(filter.sonivar.As(IID_IUnknown, unknown), S_OK);
    // COM identity: asking any face for IUnknown must give one and the same pointer, and here that
    // is the address of the IAudioInput face.
    EXPECT_EQ(static_cast<void*>(unknown.Get()), static_cast<void*>(filter.input.Get()));
    ComPtr<ISonivar> sonivar;
    // The stream refuses its own interface but still leads back to the filter's other faces, at
    // the same address as before.
    ASSERT_EQ(filter.output.As(IID_ISonivar, sonivar), S_OK);
    EXPECT_EQ(sonivar.Get(), filter.sonivar.Get());
    void* out = &filter;  // a refusal clears the out-pointer
    EXPECT_EQ(filter.output->QueryInterface(IID_IMediaStream, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(filter.input->QueryInterface(IID_IStreamInfo, &out), E_NOINTERFACE);
    EXPECT_EQ(filter.sonivar->QueryInterface(IID_ISonivar, nullptr), E_FAIL);

    ComPtr<IAudioOutput> audioOutput;
    ASSERT_EQ(filter.sonivar.As(IID_IAudioOutput, audioOutput), S_OK);
    EXPECT_EQ(audioOutput->GetOutput(nullptr), E_INVALIDARG);
}

TEST(Sonivar, SettingsAcceptTheirRangeEdgesOnly) {
    struct Case {
        const char* name;
        // The lambdas below capture nothing, so they convert to this plain function pointer and
        // one table can drive three setters.
        HRESULT (*set)(ISonivar*, double);
        double value;
        HRESULT result;
    };
    const auto tempo = [](ISonivar* s, double v) { return s->SetTempo(static_cast<float>(v)); };
    const auto rate = [](ISonivar* s, double v) { return s->SetRate(static_cast<float>(v)); };
    const auto pitch = [](ISonivar* s, double v) { return s->SetPitchSemiTones(v); };
    // 0.5 and 2.0 are exact as floats, so the cast in the lambdas does not push the accepted edges
    // out of range.
    const Case cases[] = {
        {"tempo 0.49", tempo, 0.49, E_INVALIDARG},
        {"tempo 0.5", tempo, 0.5, S_OK},
        {"tempo 2.0", tempo, 2.0, S_OK},
        {"tempo 2.01", tempo, 2.01, E_INVALIDARG},
        {"tempo NaN", tempo, NAN, E_INVALIDARG},
        {"rate 0.49", rate, 0.49, E_INVALIDARG},
        {"rate 0.5", rate, 0.5, S_OK},
        {"rate 2.0", rate, 2.0, S_OK},
        {"rate 2.5", rate, 2.5, E_INVALIDARG},
        {"pitch -12", pitch, -12.0, S_OK},
        {"pitch 12", pitch, 12.0, S_OK},
        {"pitch 12.5", pitch, 12.5, E_INVALIDARG},
        {"pitch -12.01", pitch, -12.01, E_INVALIDARG},
    };
    for (const Case& c : cases) {
        // A new filter for each case, so that after a refusal the defaults, tempo 1 and pitch 0,
        // must still be there.
        Filter filter;
        EXPECT_EQ(c.set(filter.sonivar.Get(), c.value), c.result) << c.name;
        // Both start at values that no check below expects, so a getter that writes nothing is
        // noticed.
        float keptTempo = 0.0f;
        double keptPitch = 99.0;
        ASSERT_EQ(filter.sonivar->GetTempo(&keptTempo), S_OK);
        ASSERT_EQ(filter.sonivar->GetPitchSemiTones(&keptPitch), S_OK);
        // +tempo and +pitch give the lambdas as function pointers, to be compared with c.set. For
        // an accepted rate only the result of the setter is checked.
        if (c.result != S_OK) {
            EXPECT_EQ(keptTempo, 1.0f) << c.name;
            EXPECT_EQ(keptPitch, 0.0) << c.name;
        } else if (c.set == +tempo) {
            EXPECT_EQ(keptTempo, static_cast<float>(c.value)) << c.name;
        } else if (c.set == +pitch) {
            EXPECT_EQ(keptPitch, c.value) << c.name;
        }
    }
    Filter filter;
    EXPECT_EQ(filter.sonivar->GetTempo(nullptr), E_INVALIDARG);
    EXPECT_EQ(filter.sonivar->GetPitchSemiTones(nullptr), E_INVALIDARG);
}

TEST(Sonivar, WithoutSourceThereIsNoStream) {
    Filter filter;
    IStreamInfo* info = reinterpret_cast<IStreamInfo*>(0x1);
    EXPECT_EQ(filter.output->GetStreamInfo(&info), E_FAIL);
    // With no source each call has its own way to say so: a null sample, 0 from Next and -1.0 from
    // Seek.
    EXPECT_EQ(filter.output->GetSample(), nullptr);
    EXPECT_EQ(filter.output->Next(), 0);
    EXPECT_EQ(filter.output->Seek(1.0, 0), -1.0);
    EXPECT_EQ(filter.output->SetFormat(0), E_NOTIMPL);
}

TEST(Sonivar, DescriptionIsTheSourcesWithLengthDividedByTempo) {
    const auto source = NewSource(ToneSpec{});
    Filter filter;
    ASSERT_EQ(filter.input->SetInput(source.Get()), S_OK);
    EXPECT_EQ(filter.sonivar->SetTempo(2.0f), S_OK);
    ComPtr<IStreamInfo> info;
    ASSERT_EQ(filter.output->GetStreamInfo(info.Put()), S_OK);
    // The 10 seconds of the source at tempo 2.
    EXPECT_DOUBLE_EQ(info->GetLength(), 5.0);
    EXPECT_EQ(info->GetType(), STREAM_TYPE_AUDIO);
    // The id, and the name below, are those CToneInfo gives, which shows that they are passed on
    // from the source.
    EXPECT_EQ(info->GetId(), 7);
    // The bitrate stays the source's at any tempo: 44100 * 2 * 16 = 1411200.
    EXPECT_EQ(info->GetBitrate(), kRate * 2 * 16);
    Bstr name;
    ASSERT_EQ(info->GetName(name.Put()), S_OK);
    EXPECT_EQ(name.View(), u"Tone");
    ASSERT_NE(info->GetAudioInfo(), nullptr);
    EXPECT_DOUBLE_EQ(info->GetAudioInfo()->Length, 5.0);
    EXPECT_EQ(info->GetAudioInfo()->Channels, 2);
    EXPECT_EQ(info->GetAudioInfo()->Bytespersecond, kRate * 4);

    // The rate leaves the stated length alone: it stays 5 at rate 2, and returns to 10 once the
    // tempo is 1 again although the rate is still 2.
    EXPECT_EQ(filter.sonivar->SetRate(2.0f), S_OK);
    EXPECT_DOUBLE_EQ(filter.StatedLength(), 5.0);
    EXPECT_EQ(filter.sonivar->SetTempo(1.0f), S_OK);
    EXPECT_DOUBLE_EQ(filter.StatedLength(), kSeconds);
}

// A source whose description has no name is still described.
TEST(Sonivar, UnnamedSourceIsStillDescribed) {
    ToneSpec spec;
    // CToneInfo::GetName then fails and gives a null string, which must not make the filter's own
    // description fail.
    spec.named = false;
    spec.channels = 1;
    const auto source = NewSource(spec);
    Filter filter;
    ASSERT_EQ(filter.input->SetInput(source.Get()), S_OK);
    ASSERT_EQ(filter.sonivar->SetTempo(1.25f), S_OK);
    ComPtr<IStreamInfo> info;
    ASSERT_EQ(filter.output->GetStreamInfo(info.Put()), S_OK);
    // 10 / 1.25.
    EXPECT_DOUBLE_EQ(info->GetLength(), 8.0);
    ASSERT_NE(info->GetAudioInfo(), nullptr);
    EXPECT_EQ(info->GetAudioInfo()->Channels, 1);
}

// The output holds exactly the source's length divided by the tempo, its samples back to back.
TEST(Sonivar, OutputLengthIsSourceLengthOverTempo) {
    for (float tempo : {0.5f, 1.0f, 1.1f, 1.5f, 2.0f}) {
        const auto source = NewSource(ToneSpec{});
        Filter filter;
        ASSERT_EQ(filter.input->SetInput(source.Get()), S_OK);
        ASSERT_EQ(filter.sonivar->SetTempo(tempo), S_OK);
        const Pulled pulled = PullUntilNull(filter.output.Get());
        // At tempo 1.5 this is 294000 frames. The count must match exactly, so neither the padding
        // nor the delay of the processing may show in it.
        EXPECT_EQ(pulled.Frames(), static_cast<std::size_t>(std::llround(kSeconds / tempo * kRate)))
            << "tempo " << tempo;
        // One frame of tolerance, because the quotient need not fall on a whole frame: 10 / 1.1
        // seconds is about 400909.1 frames.
        EXPECT_NEAR(filter.output->Position(), kSeconds / tempo, 1.0 / kRate) << "tempo " << tempo;
        // Each sample must start where the one before it ended. One unit of 100 ns is allowed for
        // rounding.
        for (std::size_t i = 1; i < pulled.times.size(); ++i)
            EXPECT_NEAR(pulled.times[i], pulled.times[i - 1] + pulled.durations[i - 1], 1)
                << "tempo " << tempo << " sample " << i;
        // Next keeps answering 0 when it is called again after the end.
        EXPECT_EQ(filter.output->Next(), 0) << "tempo " << tempo;
    }
}

// Rate changes speed and pitch together: the stated length stays, the audio lasts the source's
// length over the rate, with the tone's frequency times the rate.
TEST(Sonivar, RatePlaysTheWholeSourceFasterOrSlower) {
    for (float rate : {0.5f, 2.0f}) {
        const auto source = NewSource(ToneSpec{});
        Filter filter;
        ASSERT_EQ(filter.input->SetInput(source.Get()), S_OK);
        ASSERT_EQ(filter.sonivar->SetRate(rate), S_OK);
        // The stated length stays 10 seconds while the audio lasts 20 at rate 0.5 and 5 at rate 2.
        EXPECT_DOUBLE_EQ(filter.StatedLength(), kSeconds) << "rate " << rate;
        const Pulled pulled = PullUntilNull(filter.output.Get());
        EXPECT_NEAR(static_cast<double>(pulled.Frames()), kSeconds / rate * kRate, 1.0)
            << "rate " << rate;
        // Rising zero crossings of the left channel over one second in the middle.
        int crossings = 0;
        // Even indexes are the left channel of the stereo output. The 440 Hz tone should cross 220
        // times at rate 0.5 and 880 times at rate 2; one second from the middle keeps clear of the
        // start and the end.
        for (std::size_t f = kRate + 1; f < 2u * kRate; ++f)
            crossings += pulled.values[(f - 1) * 2] < 0 && pulled.values[f * 2] >= 0;
        EXPECT_NEAR(crossings, 440 * rate, 5) << "rate " << rate;
    }
}

TEST(Sonivar, EveryChannelCountKeepsItsFramesAndChannels) {
    struct Case {
        INT channels;
        std::vector<double> amplitudes;
    };
    // The channels differ in loudness, so swapped or mixed channels show up in the RMS check.
    const Case cases[] = {{1, {0.5}}, {2, {0.5, 0.25}}, {6, {0.6, 0.5, 0.4, 0.3, 0.2, 0.1}}};
    for (const Case& c : cases) {
        ToneSpec spec;
        spec.channels = c.channels;
        spec.amplitudes = c.amplitudes;
        spec.seconds = 3.0;
        const auto source = NewSource(spec);
        Filter filter;
        ASSERT_EQ(filter.input->SetInput(source.Get()), S_OK) << c.channels;
        ASSERT_EQ(filter.sonivar->SetTempo(1.5f), S_OK);
        const Pulled pulled = PullUntilNull(filter.output.Get());
        EXPECT_EQ(pulled.channels, c.channels);
        EXPECT_EQ(pulled.sampleRate, kRate);
        // Two seconds, 88200 frames, whatever the channel count.
        EXPECT_EQ(pulled.Frames(), static_cast<std::size_t>(std::llround(3.0 / 1.5f * kRate)))
            << c.channels << " channels";
        for (INT channel = 0; channel < c.channels; ++channel) {
            EXPECT_NEAR(pulled.ChannelRms(channel), c.amplitudes[channel] / std::sqrt(2.0),
                        c.amplitudes[channel] * 0.1)
                << c.channels << " channels, channel " << channel;
        }
    }
}

// The filter hands out what SoundTouch itself gives for the same settings and the same sound,
// value for value, up to the length it states.
TEST(Sonivar, OutputIsWhatSoundTouchGivesDirectly) {
    struct Case {
        INT channels;
        float tempo;
        float rate;
        double pitch;
        INT framesPerSample;
    };
    // 777 and 1000 frames a sample change how the source is cut into pieces, which must not change
    // the result. The cases also set tempo, rate and pitch, alone and together.
    const Case cases[] = {
        {2, 1.1f, 1.0f, 0.0, 4096},  {1, 0.5f, 1.0f, 0.0, 4096},  {2, 2.0f, 1.0f, 0.0, 777},
        {6, 1.5f, 1.0f, 0.0, 4096},  {2, 1.0f, 0.75f, 0.0, 4096}, {2, 1.25f, 1.5f, 3.0, 1000},
        {1, 0.8f, 1.0f, -4.5, 4096},
    };
    for (const Case& c : cases) {
        ToneSpec spec;
        spec.channels = c.channels;
        spec.seconds = 3.0;
        spec.framesPerSample = c.framesPerSample;
        // The source repeats the list over the channels, so with six of them the fourth is at 0.99
        // again.
        spec.amplitudes = {0.99, 0.7, 0.5};
        // A steady tone looks the same when shifted by a whole period; the changing notes and the
        // hiss make a misplaced piece visible.
        spec.musicLike = true;
        const auto source = NewSource(spec);
        Filter filter;
        ASSERT_EQ(filter.input->SetInput(source.Get()), S_OK);
        ASSERT_EQ(filter.sonivar->SetTempo(c.tempo), S_OK);
        ASSERT_EQ(filter.sonivar->SetRate(c.rate), S_OK);
        ASSERT_EQ(filter.sonivar->SetPitchSemiTones(c.pitch), S_OK);
        const Pulled pulled = PullUntilNull(filter.output.Get());

        // Pulling has run the first source to its end, so the direct path needs its own. The same
        // spec generates the same values.
        const auto direct = NewSource(spec);
        CDirectSoundTouch soundTouch({c.channels, kRate, c.tempo, c.rate, c.pitch});
        std::vector<std::int16_t> expected;
        // Tempo and rate both shorten the audio, pitch does not: 3 / 1.25 / 1.5 is 1.6 seconds,
        // 70560 frames.
        const auto frames = std::llround(spec.seconds / c.tempo / c.rate * kRate);
        soundTouch.Stretch(direct.Get(), static_cast<std::size_t>(frames),
                           [&expected](const std::int16_t* values, std::size_t count) {
                               expected.insert(expected.end(), values, values + count);
                           });
        EXPECT_EQ(pulled.Frames(), static_cast<std::size_t>(frames)) << c.channels << " channels";
        // Compared as a bool so that a failure prints the settings instead of the values.
        EXPECT_TRUE(pulled.values == expected)
            << c.channels << " channels, tempo " << c.tempo << ", rate " << c.rate << ", pitch "
            << c.pitch << ", " << c.framesPerSample << " frames a sample";
    }
}

TEST(Sonivar, RefusesSourcesItCannotProcess) {
    struct Case {
        const char* name;
        INT channels;
        INT bits;
        INT sampleRate;
    };
    const Case cases[] = {
        {"no channels", 0, 16, kRate}, {"17 channels", 17, 16, kRate},       {"8-bit", 2, 8, kRate},
        {"no sample rate", 2, 16, 0},  {"negative channels", -2, 16, kRate},
    };
    for (const Case& c : cases) {
        ToneSpec spec;
        spec.channels = c.channels;
        spec.bits = c.bits;
        spec.sampleRate = c.sampleRate;
        const auto bad = NewSource(spec);
        Filter filter;
        EXPECT_EQ(filter.input->SetInput(bad.Get()), E_INVALIDARG) << c.name;
        // Only the test's own reference is left: a refused source is not kept.
        EXPECT_EQ(bad->RefCount(), 1) << c.name;
        ComPtr<IStreamInfo> info;
        EXPECT_EQ(filter.output->GetStreamInfo(info.Put()), E_FAIL) << c.name;

        // The second half checks that a refusal changes nothing: the good source set before stays
        // in place, with its length and its audio.
        const auto good = NewSource(ToneSpec{});
        ASSERT_EQ(filter.input->SetInput(good.Get()), S_OK);
        EXPECT_EQ(filter.input->SetInput(bad.Get()), E_INVALIDARG) << c.name;
        EXPECT_DOUBLE_EQ(filter.StatedLength(), kSeconds) << c.name;
        EXPECT_NE(filter.output->GetSample(), nullptr) << c.name;
    }
}

TEST(Sonivar, SeekScalesBySpeedAndPlaysNothingFromBefore) {
    ToneSpec spec;
    spec.amplitudes = {0.8};
    // The source is silent from second 4.5, which is output second 3 at tempo 1.5. After a seek to
    // 3, anything loud can only be audio taken in before it.
    spec.silentFrom = 4.5;
    const auto source = NewSource(spec);
    Filter filter;
    ASSERT_EQ(filter.input->SetInput(source.Get()), S_OK);
    ASSERT_EQ(filter.sonivar->SetTempo(1.5f), S_OK);
    // Pulls loud audio through first, so that there is something left inside for the seek to drop.
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(filter.output->GetSample(), nullptr);
        filter.output->Next();
    }

    EXPECT_EQ(filter.output->Seek(3.0, 0), 3.0);
    ASSERT_FALSE(source->SeekRequests().empty());
    // The request reaches the source in its own time: 3.0 * 1.5.
    EXPECT_DOUBLE_EQ(source->SeekRequests().back(), 4.5);
    EXPECT_DOUBLE_EQ(filter.output->Position(), 3.0);
    Pulled after;
    for (int i = 0; i < 4; ++i) {
        MediaSample* sample = filter.output->GetSample();
        ASSERT_NE(sample, nullptr);
        Append(after, *sample);
        filter.output->Next();
    }
    // 3 seconds in units of 100 ns: times continue from the seek position.
    EXPECT_EQ(after.times.front(), 30000000);
    EXPECT_GT(after.Frames(), 0u);
    // The tone peaks near 26200 (0.8 of full scale), so 50 leaves room for faint residue but not
    // for old audio.
    EXPECT_LT(after.PeakOf(0, after.Frames()), 50.0) << "audio from before the seek was played";
}

// The last samples of the source come out after it ends, with Next reporting them.
TEST(Sonivar, TailAfterTheSourceEndsIsDelivered) {
    ToneSpec spec;
    spec.seconds = 2.0;
    const auto source = NewSource(spec);
    Filter filter;
    ASSERT_EQ(filter.input->SetInput(source.Get()), S_OK);
    Pulled pulled;
    // Next must be nonzero exactly while another sample follows: a null sample after a nonzero
    // Next fails inside the loop, and one more after 0 fails at the end.
    do {
        MediaSample* sample = filter.output->GetSample();
        ASSERT_NE(sample, nullptr);
        Append(pulled, *sample);
    } while (filter.output->Next());
    ASSERT_EQ(pulled.Frames(), static_cast<std::size_t>(2 * kRate));
    const std::size_t lastFiftyMs = kRate / 20;
    // Looks at the last 50 ms but leaves out the final 5 ms or so: 2205 - 220 = 1985 frames, where
    // the tone must still be loud.
    EXPECT_GT(pulled.PeakOf(pulled.Frames() - lastFiftyMs, lastFiftyMs - kRate / 200), 0.4 * 32767)
        << "the tone is cut before the end";
    EXPECT_EQ(filter.output->GetSample(), nullptr);
}

// A source that states no length plays until it runs dry.
TEST(Sonivar, SourceWithoutStatedLengthPlaysToItsEnd) {
    ToneSpec spec;
    spec.seconds = 2.0;
    // Zero or more is stated as it is, so the description says 0 although two seconds of audio
    // follow.
    spec.statedSeconds = 0.0;
    const auto source = NewSource(spec);
    Filter filter;
    ASSERT_EQ(filter.input->SetInput(source.Get()), S_OK);
    ASSERT_EQ(filter.sonivar->SetTempo(2.0f), S_OK);
    EXPECT_EQ(filter.StatedLength(), 0.0);
    // With no stated length to stop at, the count must come from the audio the source gave: 2
    // seconds at tempo 2 make 44100 frames.
    EXPECT_EQ(PullUntilNull(filter.output.Get()).Frames(), static_cast<std::size_t>(kRate));
}

// Without a description the filter works on 2 channels at 44100 Hz until the source runs dry.
TEST(Sonivar, UndescribedSourceIsStereoAt44100Hz) {
    ToneSpec spec;
    // The source's GetStreamInfo then fails, yet SetInput must accept it and the filter must still
    // describe its own output, with length 0.
    spec.described = false;
    spec.seconds = 2.0;
    const auto source = NewSource(spec);
    Filter filter;
    ASSERT_EQ(filter.input->SetInput(source.Get()), S_OK);
    ComPtr<IStreamInfo> info;
    ASSERT_EQ(filter.output->GetStreamInfo(info.Put()), S_OK);
    EXPECT_EQ(info->GetLength(), 0.0);
    const Pulled pulled = PullUntilNull(filter.output.Get());
    EXPECT_EQ(pulled.channels, 2);
    EXPECT_EQ(pulled.sampleRate, kRate);
    EXPECT_EQ(pulled.Frames(), static_cast<std::size_t>(2 * kRate));
}

// A new source starts the output over, with nothing of the old source in it.
TEST(Sonivar, NewSourceStartsOverWithoutTheOldAudio) {
    ToneSpec loud;
    loud.amplitudes = {0.8};
    ToneSpec silent;
    silent.amplitudes = {0.0};
    // The lengths differ too, so a length kept from the first source would be noticed.
    silent.seconds = 4.0;
    const auto first = NewSource(loud);
    const auto second = NewSource(silent);
    Filter filter;
    ASSERT_EQ(filter.input->SetInput(first.Get()), S_OK);
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(filter.output->GetSample(), nullptr);
        filter.output->Next();
    }
    ASSERT_EQ(filter.input->SetInput(second.Get()), S_OK);
    // Replacing a source releases the old one at once, without a SetInput(nullptr) in between.
    EXPECT_EQ(first->RefCount(), 1);
    EXPECT_DOUBLE_EQ(filter.output->Position(), 0.0);
    EXPECT_DOUBLE_EQ(filter.StatedLength(), 4.0);
    const Pulled pulled = PullUntilNull(filter.output.Get());
    EXPECT_EQ(pulled.times.front(), 0);
    EXPECT_EQ(pulled.Frames(), static_cast<std::size_t>(4 * kRate));
    // Exactly 0, with no tolerance: silence in gives silence out unless old audio is left inside.
    EXPECT_EQ(pulled.PeakOf(0, pulled.Frames()), 0.0);
}

TEST(Sonivar, HoldsOneReferenceToItsSource) {
    const auto source = NewSource(ToneSpec{});
    {
        Filter filter;
        ASSERT_EQ(filter.input->SetInput(source.Get()), S_OK);
        // Setting the same source again must not add a reference: the count stays at 2, one for
        // the test and one for the filter.
        ASSERT_EQ(filter.input->SetInput(source.Get()), S_OK);
        EXPECT_EQ(source->RefCount(), 2);
        ASSERT_EQ(filter.input->SetInput(nullptr), S_OK);
        EXPECT_EQ(source->RefCount(), 1);
        EXPECT_EQ(filter.output->GetSample(), nullptr);
        // Set once more so that the filter still holds the source when the block ends; the check
        // after it then covers the release on destruction.
        ASSERT_EQ(filter.input->SetInput(source.Get()), S_OK);
    }
    EXPECT_EQ(source->RefCount(), 1);
}
