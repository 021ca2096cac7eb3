// Counts a window's paint events while a condition holds, for as long as it lives.
#ifndef ORVANE_TESTS_SUPPORT_PAINT_COUNTER_H
#define ORVANE_TESTS_SUPPORT_PAINT_COUNTER_H

#include <wx/event.h>
#include <wx/window.h>

#include <functional>
#include <utility>

class PaintCounter {
public:
    PaintCounter(wxWindow* window, std::function<bool()> counting)
        : m_window(window), m_counting(std::move(counting)) {
        // Bound with this counter as handler object; the destructor unbinds with the same
        // arguments, so the window must outlive the counter.
        m_window->Bind(wxEVT_PAINT, &PaintCounter::OnPaint, this);
    }
    ~PaintCounter() { m_window->Unbind(wxEVT_PAINT, &PaintCounter::OnPaint, this); }
    PaintCounter(const PaintCounter&) = delete;
    PaintCounter& operator=(const PaintCounter&) = delete;

    int Count() const { return m_count; }

private:
    void OnPaint(wxPaintEvent& event) {
        if (m_counting())
            ++m_count;
        // Skip lets the window's own paint handler run too, so counting leaves drawing unchanged.
        event.Skip();
    }

    wxWindow* m_window;
    std::function<bool()> m_counting;
    int m_count = 0;
};

#endif
