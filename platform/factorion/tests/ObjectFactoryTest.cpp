// The factory's answers and what each class it makes answers.
#include <gtest/gtest.h>

#include <vector>

#include "StageFixture.h"
#include "TestStream.h"
#include "base/com/Guid.h"
#include "base/com/Unknown.h"
#include "testsupport/QueryAs.h"

namespace {

using testsupport::QueryAs;

// Checks the object factory against a table of four stage classes, each listed with the interfaces
// it must answer. The order within a row is a rule the tests rely on: entry 0 is the settings
// interface, entry 1 the input pin and entry 2 the output pin. The table-driven tests walk the
// same rows to see which interfaces are refused, that two calls give two objects, and that the
// reference to a connected input comes back. The last two tests use ready-made fixture stages to
// look at an input that was detached or never set.
struct ClassCase {
    const char* name;
    const CLSID& clsid;
    std::vector<const IID*> answered;
};

const std::vector<ClassCase>& BuiltClasses() {
    static const std::vector<ClassCase> cases = {
        {"resizer", CLSID_VideoResizer, {&IID_IVideoResizer, &IID_IVideoInput, &IID_IVideoOutput}},
        {"slider", CLSID_VideoSlider, {&IID_IVideoSlider, &IID_IVideoInput, &IID_IVideoOutput}},
        {"audio process",
         CLSID_AudioProcess,
         {&IID_IAudioProcess, &IID_IAudioInput, &IID_IAudioOutput}},
        {"volume", CLSID_VolumeSetting, {&IID_IVolumeSetting, &IID_IAudioInput, &IID_IAudioOutput}},
    };
    return cases;
}

// The last two entries, the stream and its info, stand in no row of BuiltClasses, so each class
// has to refuse them.
const std::vector<const IID*> kEveryStageInterface = {
    &IID_IVideoResizer, &IID_IVideoSlider, &IID_IAudioProcess, &IID_IVolumeSetting,
    &IID_IVideoInput,   &IID_IVideoOutput, &IID_IAudioInput,   &IID_IAudioOutput,
    &IID_IMediaStream,  &IID_IStreamInfo};

// Compares ids by value, not by address, so an entry matches any equal copy of the id.
bool Contains(const std::vector<const IID*>& list, const IID& iid) {
    for (const IID* entry : list)
        if (IsSameGuid(*entry, iid)) return true;
    return false;
}

}  // namespace

TEST(ObjectFactory, RefusesNullsAggregationAndUnknownClasses) {
    // Pointing the variable at itself gives a non-null start value, so the later checks for null
    // prove that the factory cleared it.
    void* out = &out;
    const IID& iid = IID_IUnknown;
    EXPECT_EQ(JQCreateInstance(nullptr, nullptr, 0, &iid, &out), E_POINTER);
    EXPECT_EQ(JQCreateInstance(&CLSID_VideoResizer, nullptr, 0, nullptr, &out), E_POINTER);
    EXPECT_EQ(JQCreateInstance(&CLSID_VideoResizer, nullptr, 0, &iid, nullptr), E_POINTER);

    // The outer object only has to be a live, non-null COM object; a short sound stream serves.
    ComPtr<CTestStream> outer = CTestStream::Sound(8000, 1, 10, 1, [](INT, INT) { return 0; });
    out = &out;
    EXPECT_EQ(JQCreateInstance(&CLSID_VideoResizer, outer.Get(), 0, &iid, &out),
              CLASS_E_NOAGGREGATION);
    EXPECT_EQ(out, nullptr);

    const CLSID unknownClass = MakeGuid("0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0");
    // Set again because the refused call before it has already nulled the variable.
    out = &out;
    EXPECT_EQ(JQCreateInstance(&unknownClass, nullptr, 0, &iid, &out), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(out, nullptr);
}

TEST(ObjectFactory, EachClassAnswersItsPinsAndSettingsOnly) {
    for (const ClassCase& built : BuiltClasses()) {
        SCOPED_TRACE(built.name);
        for (const IID* iid : kEveryStageInterface) {
            void* out = &out;
            const HRESULT hr = JQCreateInstance(&built.clsid, nullptr, 0, iid, &out);
            if (Contains(built.answered, *iid)) {
                EXPECT_EQ(hr, S_OK);
                ASSERT_NE(out, nullptr);
                // Each COM interface starts with the IUnknown methods, so the object can be
                // released without knowing which interface was asked for. Without this every
                // answered query would leak one object.
                static_cast<IUnknown*>(out)->Release();
            } else {
                EXPECT_EQ(hr, E_NOINTERFACE);
                EXPECT_EQ(out, nullptr);
            }
        }
    }
}

TEST(ObjectFactory, EveryCallMakesANewObjectAndItsPartsAreOneObject) {
    for (const ClassCase& built : BuiltClasses()) {
        SCOPED_TRACE(built.name);
        ComPtr<IUnknown> first, second;
        ASSERT_EQ(JQCreateInstance(&built.clsid, nullptr, 0, &IID_IUnknown, first.PutVoid()), S_OK);
        // The second object is asked for by its input pin, so the factory must also hand out an
        // interface other than IUnknown directly.
        ASSERT_EQ(JQCreateInstance(&built.clsid, nullptr, 0, built.answered[1], second.PutVoid()),
                  S_OK);
        EXPECT_FALSE(IsSameObject(first.Get(), second.Get()));
        ComPtr<IUnknown> part;
        // Entry 2 is the output pin. Interface pointers of one object may differ in address, so
        // identity goes through IsSameObject and not through comparing the pointers.
        ASSERT_EQ(first.As(*built.answered[2], part), S_OK);
        EXPECT_TRUE(IsSameObject(first.Get(), part.Get()));
    }
}

TEST(ObjectFactory, ReleasingEverythingGivesTheInputsReferenceBack) {
    for (const ClassCase& built : BuiltClasses()) {
        SCOPED_TRACE(built.name);
        // Entry 1 tells which kind of stage the row describes, and so which stream and which pins
        // the rest of the loop uses.
        const bool video = IsSameGuid(*built.answered[1], IID_IVideoInput);
        ComPtr<CTestStream> stream =
            video ? CTestStream::Planar(8, 8, 2, 25.0,
                                        [](INT, INT, INT) {
                                            return Yuv{100, 128, 128};
                                        })
                  : CTestStream::Sound(8000, 1, 80, 2, [](INT, INT) { return 9; });
        // Counts are compared with this baseline, as the test's own pointer already holds a
        // reference.
        const LONG start = stream->RefCount();
        ComPtr<IUnknown> stage;
        ASSERT_EQ(JQCreateInstance(&built.clsid, nullptr, 0, &IID_IUnknown, stage.PutVoid()), S_OK);
        ComPtr<IMediaStream> output;
        for (int twice = 0; twice < 2; ++twice) {  // the replaced reference is released
            if (video) {
                QueryAs<IVideoInput>(stage.Get(), IID_IVideoInput)->SetInput(stream.Get());
                QueryAs<IVideoOutput>(stage.Get(), IID_IVideoOutput)->GetOutput(output.Put());
            } else {
                QueryAs<IAudioInput>(stage.Get(), IID_IAudioInput)->SetInput(stream.Get());
                QueryAs<IAudioOutput>(stage.Get(), IID_IAudioOutput)->GetOutput(output.Put());
            }
            // Holds after both passes: the first adds one reference, the second sets the same
            // stream again and must end with one, not two.
            EXPECT_EQ(stream->RefCount(), start + 1);
        }
        // From here only the output pointer is left, so the pull below runs through a stage the
        // test no longer holds.
        stage.Reset();
        // The output alone keeps the stage, and with it the input.
        ASSERT_TRUE(output);
        EXPECT_NE(output->GetSample(), nullptr);
        output->Next();
        EXPECT_EQ(stream->RefCount(), start + 1);
        output.Reset();
        EXPECT_EQ(stream->RefCount(), start);
    }
}

TEST(ObjectFactory, DetachingGivesTheInputsReferenceBack) {
    ComPtr<CTestStream> stream = CTestStream::Sound(8000, 1, 80, 2, [](INT, INT) { return 9; });
    const LONG start = stream->RefCount();
    Volume volume;
    ASSERT_EQ(volume.input->SetInput(stream.Get()), S_OK);
    EXPECT_EQ(stream->RefCount(), start + 1);
    // A null input is a valid call that detaches, unlike the null out pointers, which are refused
    // with an error.
    ASSERT_EQ(volume.input->SetInput(nullptr), S_OK);
    EXPECT_EQ(stream->RefCount(), start);
    EXPECT_EQ(volume.output->GetSample(), nullptr);
}

TEST(ObjectFactory, AnOutputWithoutInputAnswersAsNothing) {
    Resizer resizer;
    IStreamInfo* info = nullptr;
    EXPECT_EQ(resizer.output->GetStreamInfo(&info), E_FAIL);
    EXPECT_EQ(info, nullptr);
    EXPECT_EQ(resizer.output->GetStreamInfo(nullptr), E_INVALIDARG);
    // With no input, a seek answers -1.0 while the position reads 0.0, so the two can be told
    // apart.
    EXPECT_EQ(resizer.output->Seek(0.0, 0), -1.0);
    EXPECT_EQ(resizer.output->GetSample(), nullptr);
    EXPECT_EQ(resizer.output->Next(), 0);
    EXPECT_EQ(resizer.output->Position(), 0.0);
    EXPECT_EQ(resizer.output->SetFormat(25000), E_NOTIMPL);
    ComPtr<IVideoOutput> pin;
    ASSERT_EQ(resizer.settings.As(IID_IVideoOutput, pin), S_OK);
    EXPECT_EQ(pin->GetOutput(nullptr), E_INVALIDARG);
}
