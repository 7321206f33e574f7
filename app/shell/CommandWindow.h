#pragma once

// What the setup window and the main window have in common: a window of fixed size
// with minimize and close buttons but none to maximize, one pointer for the whole
// window, the gate its commands run through, and closing, which ends the program.

#include "app/shell/CommandGate.h"
#include "app/shell/WindowPointer.h"

#include <QList>
#include <QPushButton>
#include <QWidget>

namespace bramblecast {

class CommandWindow : public QWidget {
    Q_OBJECT
public:
    int MousePointer() const { return pointer_->MousePointer(); }
    void SetMousePointer(int code) { pointer_->SetMousePointer(code); }
    WindowPointer& Pointer() { return *pointer_; }

    // The window's commands run through this gate; long ones call its Yield.
    CommandGate& Commands() { return commands_; }

signals:
    // The window was closed: the program ends. Emitted after a command that was
    // working at that moment has unwound.
    void programEndRequested();

protected:
    explicit CommandWindow(QWidget* parent);

    void closeEvent(QCloseEvent* event) override;

    // A click on `button` runs `handler` of the window through the gate.
    template <class Window>
    void BindCommand(QPushButton* button, void (Window::*handler)())
    {
        connect(button, &QPushButton::clicked, this, [this, handler] {
            commands_.Run([this, handler] { (static_cast<Window*>(this)->*handler)(); });
        });
    }

    // Tab goes from each control of `order` to the next.
    void ChainTabOrder(const QList<QWidget*>& order);

private:
    WindowPointer* pointer_ = nullptr;
    CommandGate commands_;
};

}  // namespace bramblecast
