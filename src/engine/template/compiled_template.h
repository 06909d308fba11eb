#pragma once

#include "engine/expression/expression.h"
#include "engine/template/template.h"
#include "services/base/error.h"

#include <QHash>
#include <QSet>
#include <optional>
#include <vector>

namespace jrx::report {

class ReportContext;

// "FILE:LINE:COLUMN: WHERE: MESSAGE", the form of every preparation error.
Error reportError(const ReportModel& model, SourcePos pos, const QString& where, const QString& message);

// A text with expressions in [...]: literal runs and expressions in order.
struct TextPart {
    QString literal;
    std::optional<Expression> expression;
};

struct CompiledObject {
    QString where; // "text Total", for messages
    std::vector<TextPart> parts; // text objects
    std::optional<Expression> value; // checked state, picture field, barcode value
    // Attributes worked out each time the object prints.
    std::optional<Expression> visible, color, fill, bold;
};

enum class AggregateScope { Band, Group, Page, Report };

// One aggregate call as written in one object: which data band's rows it
// takes and when it starts again from nothing.
struct AggregateUse {
    const ExprNode* node = nullptr;
    AggregateKind kind = AggregateKind::Sum;
    const DataBandDef* counted = nullptr; // its rows are summed
    AggregateScope scope = AggregateScope::Report;
    const DataBandDef* resetBand = nullptr; // Band scope: restarts with each run of this band
    const GroupDef* resetGroup = nullptr; // Group scope: restarts with each group
};

// The template's expressions parsed and their names checked against the
// context, before anything is laid out: an unknown dataset, variable or
// function fails here, whether or not its band ever prints.
struct CompiledTemplate {
    QHash<const ReportObject*, CompiledObject> objects;
    QHash<const GroupDef*, Expression> groups;
    QHash<const Band*, Expression> bandVisible; // bands printed only when it is true
    QHash<const QueryDef::Param*, Expression> params;
    QHash<QString, Expression> variables; // upper-cased names; host values win
    QHash<QString, QString> variableWhere; // for messages
    std::vector<AggregateUse> aggregates;
    std::vector<TextPart> title;

    // datasetNames: upper-cased names of the host's datasets and the
    // template's queries.
    static CompiledTemplate compile(const ReportModel& model, const ReportContext& context,
                                    const QSet<QString>& datasetNames);
};

} // namespace jrx::report
