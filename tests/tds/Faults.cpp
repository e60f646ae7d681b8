/*
 * Parses the fault commands a test sends and keeps the fault list, the delay and the login refusal
 * behind one mutex, so session threads can read them while commands arrive. command takes the
 * first word as the verb and answers "ok" or an error text. take hands a request the earliest
 * fault whose pattern occurs in its text.
 */
#include "Faults.h"

#include <QStringList>

QString Faults::command(const QString& line)
{
    // Runs of spaces make no empty words, so "stall  every  500  x" parses like single spaces.
    QStringList words = line.trimmed().split(u' ', Qt::SkipEmptyParts);
    if (words.isEmpty())
        return QStringLiteral("error: an empty command");
    const QString verb = words.takeFirst();
    std::lock_guard lock(mutex_);
    if (verb == u"clear") {
        faults_.clear();
        delayMs_ = 0;
        refuseLogins_ = false;
        return QStringLiteral("ok");
    }
    if (verb == u"delay") {
        bool ok = false;
        // value(0) is empty when no word follows, and an empty string fails toInt, so a bare
        // "delay" is an error.
        const int ms = words.value(0).toInt(&ok);
        if (!ok || ms < 0 || words.size() != 1)
            return QStringLiteral("error: delay MS");
        delayMs_ = ms;
        return QStringLiteral("ok");
    }
    if (verb == u"refuse-logins") {
        if (words.size() != 1 || (words[0] != u"on" && words[0] != u"off"))
            return QStringLiteral("error: refuse-logins on|off");
        refuseLogins_ = words[0] == u"on";
        return QStringLiteral("ok");
    }
    Fault fault;
    if (verb == u"drop-before")
        fault.kind = Fault::DropBefore;
    else if (verb == u"drop-mid")
        fault.kind = Fault::DropMid;
    else if (verb == u"drop-after")
        fault.kind = Fault::DropAfter;
    else if (verb == u"stall")
        fault.kind = Fault::Stall;
    else if (verb == u"error")
        fault.kind = Fault::Error;
    else
        return QStringLiteral("error: unknown command '%1'").arg(verb);
    // "every" counts only right after the verb: "stall every 500 SELECT" sets every, 500 ms and
    // the pattern "SELECT".
    if (!words.isEmpty() && words[0] == u"every") {
        fault.every = true;
        words.removeFirst();
    }
    if (fault.kind == Fault::Stall || fault.kind == Fault::Error) {
        bool ok = false;
        fault.number = words.value(0).toInt(&ok);
        if (!ok || fault.number < 0)
            return QStringLiteral("error: %1 [every] %2 PATTERN")
                .arg(verb,
                     fault.kind == Fault::Stall ? QStringLiteral("MS") : QStringLiteral("NUMBER"));
        words.removeFirst();
    }
    // The words left are rejoined with single spaces; if none are left the pattern is empty, and
    // contains() finds an empty pattern in any text.
    fault.pattern = words.join(u' ');
    faults_.push_back(fault);
    return QStringLiteral("ok");
}

std::optional<Fault> Faults::take(const QString& requestText)
{
    std::lock_guard lock(mutex_);
    // Faults are tried in the order they were added, so the first added one that matches wins.
    for (auto it = faults_.begin(); it != faults_.end(); ++it) {
        if (!requestText.contains(it->pattern, Qt::CaseInsensitive))
            continue;
        // The copy is taken before erase, because erase invalidates the iterator.
        const Fault fault = *it;
        if (!fault.every)
            faults_.erase(it);
        return fault;
    }
    return std::nullopt;
}

int Faults::delayMs() const
{
    std::lock_guard lock(mutex_);
    return delayMs_;
}

bool Faults::refuseLogins() const
{
    std::lock_guard lock(mutex_);
    return refuseLogins_;
}
