// The system information overlay: boot counts, date, voltage and temperature
// with their extremes, memory and CPU load, in three bands refreshed in turn
// every 2 s, over the same touch scheme as the GPS check. Nothing in this
// system constructs it.
#pragma once
#include <cstdint>

#include "pip_info_screen.h"

class CSysInfo : public CPipInfoScreen {
public:
    CSysInfo(int id, const char* name, SDL_Surface* surface, FontTable* fonts);
    ~CSysInfo() override;

    void Init() override;
    void Exit() override;
    void Reload() override;
    void onTimerEvent(int timerId) override;
    void onMouseEvent(GuiMouseEvent event) override;
    void onUserEvent(GuiUserEvent event) override;

    // Band 0 (boot, date, voltage, temperature), 1 (memory) or 2 (CPU). The
    // first five calls only restart the extremes.
    void DrawInfo(int band);

    int Page() const { return m_page; }
    float VoltMax() const { return m_voltMax; }
    float VoltMin() const { return m_voltMin; }
    int TempMax() const { return m_tempMax; }
    int MemMax() const { return m_memMax; }
    int CpuMax() const { return m_cpuMax[0]; }

private:
    float m_voltMax = 0.0f;
    float m_voltMin = 0.0f;
    int32_t m_tempMax = 0;
    int32_t m_memMax = 0;
    int32_t m_cpuMax[3] = {0, 0, 0};  // total, user, system
    int32_t m_warmup = 0;
    int32_t m_page = 0;
};
