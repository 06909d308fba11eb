#include "engine/data/report_context.h"

#include "engine/expression/names.h"

#include <QRegularExpression>

namespace jrx::report {

void ReportContext::addDataset(const QString& name, Dataset* dataset)
{
    if (dataset)
        m_datasets.insert(upperName(name), dataset);
    else
        m_datasets.remove(upperName(name));
}

void ReportContext::setVariable(const QString& name, const QString& expression)
{
    m_variables.insert(upperName(name), expression);
}

void ReportContext::addFunction(const QString& declaration)
{
    static const QRegularExpression shape(
        QStringLiteral(
            R"(^\s*(function|procedure)\s+([A-Za-z_][A-Za-z0-9_]*)\s*(?:\(([^)]*)\))?\s*(?::\s*([A-Za-z_][A-Za-z0-9_]*))?\s*;?\s*$)"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = shape.match(declaration);
    const bool isFunction = m.hasMatch() && m.captured(1).compare(QLatin1String("function"), Qt::CaseInsensitive) == 0;
    if (!m.hasMatch() || isFunction == m.captured(4).isEmpty())
        throw Error(QStringLiteral("cannot read the function declaration \"%1\"").arg(declaration));
    Function f;
    f.name = m.captured(2);
    f.resultType = upperName(m.captured(4));
    // Parameter groups are separated by ";", names within a group by ",":
    // "A, B : Real; C : String".
    const QString list = m.captured(3).trimmed();
    for (const QString& group : list.split(u';', Qt::SkipEmptyParts)) {
        const QStringList parts = group.split(u':');
        const QString type = parts.size() == 2 ? upperName(parts[1].trimmed()) : QString();
        if (type.isEmpty())
            throw Error(QStringLiteral("cannot read the function declaration \"%1\"").arg(declaration));
        for (const QString& name : parts[0].split(u',')) {
            QString n = name.trimmed();
            static const QRegularExpression modifier(QStringLiteral("^(const|var)\\s+"),
                                                     QRegularExpression::CaseInsensitiveOption);
            n.remove(modifier);
            if (n.isEmpty())
                throw Error(QStringLiteral("cannot read the function declaration \"%1\"").arg(declaration));
            f.parameters.append({n, type});
        }
    }
    m_functions.insert(upperName(f.name), f);
}

const ReportContext::Function* ReportContext::function(const QString& upperFunctionName) const
{
    const auto it = m_functions.constFind(upperFunctionName);
    return it == m_functions.constEnd() ? nullptr : &*it;
}

} // namespace jrx::report
