#include "ui/dialogs/upper_case_edit.h"

#include <QLineEdit>
#include <QValidator>

namespace jrx::dialogs {

namespace {

// Every edit the user makes passes through validate(), which may rewrite it.
class UpperCaseValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override
    {
        input = input.toUpper();
        return Acceptable;
    }
};

} // namespace

void forceUpperCase(QLineEdit* edit)
{
    edit->setValidator(new UpperCaseValidator(edit));
}

} // namespace jrx::dialogs
