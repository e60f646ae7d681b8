/*
 * Walks args left to right, taking each option's value from after the first '=' of a
 * "--name=VALUE" word or else from the next word. It rejects an unknown name, a missing value or a
 * name given twice, with the first such problem as the failure.
 */
#include "base/CommandLine.h"

Result<QMap<QString, QString>> parseOptions(const QStringList& args, const QStringList& known)
{
    using Options = Result<QMap<QString, QString>>;
    QMap<QString, QString> options;
    for (qsizetype i = 0; i < args.size(); ++i) {
        QString name = args[i];
        QString value;
        bool inlineValue = false;
        // E.g. "--out=a=b" splits at the first '=' into --out and a=b; a word without "--" is
        // never split.
        if (const qsizetype eq = name.indexOf(u'=');
            name.startsWith(QLatin1StringView("--")) && eq > 0) {
            value = name.mid(eq + 1);
            name = name.left(eq);
            inlineValue = true;
        }
        if (!known.contains(name))
            return Options::failure(QStringLiteral("unknown option or argument '%1'").arg(name));
        if (!inlineValue) {
            if (i + 1 >= args.size())
                return Options::failure(QStringLiteral("%1 needs a value").arg(name));
            value = args[++i];
        }
        if (options.contains(name))
            return Options::failure(QStringLiteral("%1 is given twice").arg(name));
        options.insert(name, value);
    }
    return options;
}
