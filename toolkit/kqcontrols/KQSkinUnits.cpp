/*
 * Keeps the one skin engine in a function-local static, filled by TSkinUnits' constructor and
 * emptied by its destructor, so SkinEngine() answers null outside that scope.
 */
#include "kqcontrols/KQSkinUnits.h"

#include <QString>

#include <memory>

#include "kqcontrols/KQImgList.h"
#include "kqcontrols/KQSkinAnimator.h"
#include "kqcontrols/KQSkinEngine.h"

namespace {

std::unique_ptr<TKQSkinEngine>& EngineHolder() {
    static std::unique_ptr<TKQSkinEngine> engine;
    return engine;
}

}  // namespace

TKQSkinEngine* SkinEngine() {
    return EngineHolder().get();
}

TSkinUnits::TSkinUnits() {
    auto engine = std::make_unique<TKQSkinEngine>(nullptr);
    engine->SetName(QStringLiteral("SkinEngine"));
    // The engine has its name before SkinEngine() can answer it.
    EngineHolder() = std::move(engine);
    RegisterSkinImageList();
}

TSkinUnits::~TSkinUnits() {
    // The clock first: animators may still point into the engine's skin.
    FreeAnimatorClock();
    EngineHolder().reset();
}
