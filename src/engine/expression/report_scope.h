#pragma once

#include "engine/data/report_context.h"
#include "engine/expression/expression.h"
#include "engine/template/compiled_template.h"

#include <QHash>
#include <QStringList>

namespace jrx::report {

class Aggregates;
class Dataset;

// Which copy of the document is being prepared.
struct CopyOf {
    int number = 1;
    QString caption;
};

// What a template's expressions read while a copy is prepared: dataset
// fields at their current rows, the template's and the host's variables,
// system values (line and page number, copy, date and time), host functions
// answered by the context's callback, and the aggregates' values so far.
// Nothing given is owned; all of it must outlive the scope.
class ReportScope : public EvalScope {
public:
    ReportScope(const ReportModel& model, const ReportContext& context, const CompiledTemplate& compiled,
                const QHash<QString, Dataset*>& datasets, const Aggregates& aggregates, CopyOf copy);

    // Line#: the row number in the innermost data band running, 0 outside.
    void setLineNumber(int line) { m_line = line; }
    // Page#: the page being laid out.
    void setPageNumber(int page) { m_page = page; }

    const CompiledTemplate& compiled() const { return m_compiled; }

    // The value of e; an error names the template position and `where`
    // ("FILE:LINE:COLUMN: WHERE: reason", see reportError).
    Value evaluate(const Expression& e, SourcePos pos, const QString& where);

    // A text with expressions: the literal runs and each expression's value
    // shown with `format` (numbers and dates), in Thai digits when asked,
    // escaped for markup when the text is markup.
    QString evaluateParts(const std::vector<TextPart>& parts, const QString& format, bool markup, SourcePos pos,
                          const QString& where, bool thaiDigits = false);

    // EvalScope
    Value field(const ExprNode& n) override;
    Value variable(const ExprNode& n) override;
    Value system(const ExprNode& n) override;
    Value hostCall(const ExprNode& n, const std::vector<Value>& args) override;
    Value aggregate(const ExprNode& n) override;

private:
    const ReportModel& m_model;
    const ReportContext& m_context;
    const CompiledTemplate& m_compiled;
    const QHash<QString, Dataset*>& m_datasets;
    const Aggregates& m_aggregates;
    const CopyOf m_copy;
    // Where each field an expression reads is, found at its first read.
    struct FieldSlot {
        Dataset* dataset;
        int index;
    };
    QHash<const ExprNode*, FieldSlot> m_fields;
    QStringList m_evaluatingVariables;
    int m_line = 0;
    int m_page = 0;
};

} // namespace jrx::report
