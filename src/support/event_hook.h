#pragma once

#include <QObject>

#include <functional>

class QEvent;

// Hands the events of one object to a function of the window before the object sees them; the
// function returns true to keep an event from the object.
class EventHook : public QObject
{
public:
    EventHook(QObject *parent, std::function<bool(QEvent *)> hook)
        : QObject(parent)
        , m_hook(std::move(hook))
    {
    }

    bool eventFilter(QObject *, QEvent *event) override { return m_hook(event); }

private:
    std::function<bool(QEvent *)> m_hook;
};
