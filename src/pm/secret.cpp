// Secrets and assistive technology: a screen reader hears that a field holds a password,
// never the password.

#include "pm/detail/secret.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>

namespace pm::detail {

namespace {

// A password field to assistive technology: its role and states, its name (from its label),
// and neither a value nor a text interface to read it through.
class SecretAccessible : public QAccessibleWidget {
public:
    explicit SecretAccessible(QWidget* widget)
        : QAccessibleWidget(widget, QAccessible::EditableText) {}

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.passwordEdit = true;
        s.editable = true;
        return s;
    }

    QString text(QAccessible::Text t) const override {
        return t == QAccessible::Value ? QString() : QAccessibleWidget::text(t);
    }
};

} // namespace

void MarkSecret(QWidget* widget) {
    if (widget == nullptr) {
        return;
    }
    // The interfaces are cached per object: the class's own, if one was made already, goes.
    if (QAccessibleInterface* existing = QAccessible::queryAccessibleInterface(widget)) {
        if (dynamic_cast<SecretAccessible*>(existing) != nullptr) {
            return;
        }
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(existing));
    }
    QAccessible::registerAccessibleInterface(new SecretAccessible(widget));
}

const char* SecretCellText() {
    return "secret";
}

} // namespace pm::detail
