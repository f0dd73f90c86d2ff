// The last stage and state a run reported, bound to the object that passes every change on to
// the progress callback. Only the worker thread changes it.
#pragma once

#include <cstdint>

#include "UploaderUtilities.h"

template <class T>
class UploadStatusT {
public:
    using ChangeHandler = void (T::*)(std::int32_t stage, std::int32_t state);

    void Bind(T* pUsrObj, ChangeHandler fnOnChange) {
        SENDORA_ASSERT("UploadStatusT::Bind", pUsrObj != NULL);
        SENDORA_ASSERT("UploadStatusT::Bind", fnOnChange != NULL);
        m_pUsrObj = pUsrObj;
        m_fnOnChange = fnOnChange;
    }

    // Reports both when either differs from what was reported last.
    void SetStatus(std::int32_t stage, std::int32_t state) {
        if (stage == m_nStage && state == m_nState) return;
        m_nStage = stage;
        m_nState = state;
        Report();
    }

    // Reports the held stage with a new state when the state differs.
    void SetState(std::int32_t state) {
        if (state == m_nState) return;
        m_nState = state;
        Report();
    }

    std::int32_t Stage() const { return m_nStage; }
    std::int32_t State() const { return m_nState; }

private:
    void Report() {
        if (m_pUsrObj) (m_pUsrObj->*m_fnOnChange)(m_nStage, m_nState);
    }

    std::int32_t m_nStage = 0;
    std::int32_t m_nState = 0;
    T* m_pUsrObj = nullptr;
    ChangeHandler m_fnOnChange = nullptr;
};
