// The program's settings file beside Qt's own INI settings.
//
// IniRead: 200 TConfig.ReadString calls over a settings file of 300 keys (10 sections of 30),
// beside QSettings (IniFormat) value() of the same keys in the same file. Each of our reads
// checks that the file is unchanged before it reuses its parse; QSettings reads its cache.
// Goal: at least half QSettings' rate.
// ExitSave: the option records' exit save (the live update, the four output records and the
// output record, one changed value each time, one replacement of the file) beside 40
// QSettings::setValue calls and a sync. Goal: at most 1.5 times QSettings' time.
#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <exception>
#include <memory>
#include <vector>

#include "BenchSupport.h"
#include "core/OperBase.h"
#include "core/PathMgr.h"
#include "core/SysConfigs.h"

namespace {

constexpr int kSections = 10;
constexpr int kKeysPerSection = 30;
constexpr int kReads = 200;
constexpr int kAnchorWrites = 40;

QString SectionName(int index) {
    return QStringLiteral("Section%1").arg(index);
}
QString KeyName(int index) {
    return QStringLiteral("Key%1").arg(index, 2, 10, QChar(u'0'));
}

// A folder with a settings file of 300 keys, which AppConfig points at while it lives.
struct SettingsFixture {
    SettingsFixture() {
        file = folder.filePath(QStringLiteral("Quellary.ini"));
        QString text;
        for (int section = 0; section < kSections; ++section) {
            text += u'[' + SectionName(section) + QStringLiteral("]\n");
            for (int key = 0; key < kKeysPerSection; ++key)
                text += KeyName(key) +
                        QStringLiteral("=value %1 of section %2\n").arg(key).arg(section);
            text += u'\n';
        }
        QFile out(file);
        if (out.open(QIODevice::WriteOnly)) out.write(text.toUtf8());
        AppConfig.Init(file, QStringLiteral("System"));
    }
    ~SettingsFixture() { AppConfig.Init(QString(), QString()); }

    QTemporaryDir folder;
    QString file;
};

// The (section, key) of read number `index`: spread over every section.
std::pair<QString, QString> ReadKey(int index) {
    return {SectionName(index % kSections), KeyName((index * 7) % kKeysPerSection)};
}

void IniReadOurs(benchmark::State& state) {
    SettingsFixture fixture;
    std::vector<std::pair<QString, QString>> keys;
    for (int i = 0; i < kReads; ++i) keys.push_back(ReadKey(i));
    for (auto _ : state) {
        for (const auto& [section, key] : keys)
            benchmark::DoNotOptimize(AppConfig.ReadString(section, key, QString()));
    }
    bench::GoalRatio(state, 2);
}
BENCHMARK(IniReadOurs)->Name("IniRead/ours")->Unit(benchmark::kMicrosecond);

void IniReadAnchor(benchmark::State& state) {
    SettingsFixture fixture;
    QSettings settings(fixture.file, QSettings::IniFormat);
    std::vector<QString> keys;
    for (int i = 0; i < kReads; ++i) {
        auto [section, key] = ReadKey(i);
        keys.push_back(section + u'/' + key);
    }
    for (auto _ : state) {
        for (const QString& key : keys) benchmark::DoNotOptimize(settings.value(key));
    }
    bench::Anchor(state, "QSettings");
}
BENCHMARK(IniReadAnchor)->Name("IniRead/anchor")->Unit(benchmark::kMicrosecond);

void ExitSaveOurs(benchmark::State& state) {
    SettingsFixture fixture;
    TPathMgr paths(fixture.folder.filePath(QStringLiteral("data")) + u'/');
    TLiveUpdate update(false);
    TOutput output(paths);
    std::vector<TOperBase*> records{&update};
    for (TOperBase* record : output.SaveOrder()) records.push_back(record);
    int round = 0;
    for (auto _ : state) {
        update.UpdatePeriod = ++round;
        if (!SaveOptionRecords(records, [](std::exception_ptr) {}))
            state.SkipWithError("the settings file could not be written");
    }
    bench::GoalRatio(state, 1.5);
}
BENCHMARK(ExitSaveOurs)->Name("ExitSave/ours")->Unit(benchmark::kMicrosecond);

void ExitSaveAnchor(benchmark::State& state) {
    SettingsFixture fixture;
    QSettings settings(fixture.file, QSettings::IniFormat);
    int round = 0;
    for (auto _ : state) {
        ++round;
        for (int i = 0; i < kAnchorWrites; ++i)
            settings.setValue(QStringLiteral("Output%1/Key%2").arg(i % 6).arg(i),
                              i == 0 ? round : i);
        settings.sync();
    }
    bench::Anchor(state, "QSettings");
}
BENCHMARK(ExitSaveAnchor)->Name("ExitSave/anchor")->Unit(benchmark::kMicrosecond);

}  // namespace
