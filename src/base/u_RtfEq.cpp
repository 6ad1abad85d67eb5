#include "base/u_RtfEq.h"

#include "base/UtoRTF.h"

#include <QList>

#include <cstring>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// End (exclusive) of the group that opens at S[AStart] == '{'; -1 when it does not close.
qsizetype GroupEnd(const QByteArray &S, qsizetype AStart)
{
    int depth = 0;
    const char *const data = S.constData();
    const qsizetype n = S.size();
    for (qsizetype i = AStart; i < n; ++i) {
        i = rtf_detail::NextControlOrBrace(data, i, n);
        if (i >= n)
            break;
        const char c = data[i];
        if (c == '\\') {
            ++i;
            continue;
        }
        if (c == '{')
            ++depth;
        else if (c == '}' && --depth == 0)
            return i + 1;
    }
    return -1;
}

// One piece of a field code: text, an RTF control to keep, a group, or an EQ switch ("\\f").
struct TItem {
    enum TKind { Text, Control, Group, Switch } Kind = Text;
    QByteArray Bytes;            // text or control as written; switch name with its number
    std::vector<TItem> Children; // of a group
};

// Character formatting survives into the result; paragraph and revision controls do not.
bool KeepControl(QByteArrayView AWord)
{
    static const char *const kept[] = {"i",   "b",          "fs", "f",  "super",
                                       "sub", "nosupersub", "cf", "ul", "ulnone"};
    for (const char *word : kept)
        if (AWord == word)
            return true;
    return false;
}

std::vector<TItem> Parse(const QByteArray &S, qsizetype &i, bool AInGroup)
{
    std::vector<TItem> items;
    const auto text = [&items](const char *AFrom, qsizetype ALength) {
        if (items.empty() || items.back().Kind != TItem::Text)
            items.push_back({TItem::Text, {}, {}});
        items.back().Bytes.append(AFrom, ALength);
    };
    while (i < S.size()) {
        const char c = S[i];
        if (c == '}') {
            if (AInGroup) {
                ++i;
                return items;
            }
            ++i; // a stray brace is dropped
            continue;
        }
        if (c == '{') {
            ++i;
            TItem group{TItem::Group, {}, Parse(S, i, true)};
            items.push_back(std::move(group));
            continue;
        }
        if (c != '\\') {
            // The whole run of plain text up to the next brace or backslash.
            qsizetype end = i + 1;
            while (end < S.size() && S[end] != '{' && S[end] != '}' && S[end] != '\\')
                ++end;
            text(S.constData() + i, end - i);
            i = end;
            continue;
        }
        // A backslash: "\\" + letters is an EQ switch, "\" + letters an RTF control.
        if (i + 1 < S.size() && S[i + 1] == '\\') {
            qsizetype end = i + 2;
            while (end < S.size() && IsLetter(S[end]))
                ++end;
            if (end == i + 2) { // an escaped character of the field code, e.g. "\\(": take it as text
                if (end < S.size())
                    text(S.constData() + end, 1);
                i = end + 1;
                continue;
            }
            while (end < S.size() && (IsDigit(S[end]) || S[end] == '-'))
                ++end;
            items.push_back({TItem::Switch, S.mid(i + 2, end - i - 2), {}});
            i = end;
            if (i < S.size() && S[i] == ' ')
                ++i;
            continue;
        }
        if (i + 1 < S.size() && IsLetter(S[i + 1])) {
            qsizetype end = i + 1;
            while (end < S.size() && IsLetter(S[end]))
                ++end;
            const QByteArrayView word(S.constData() + i + 1, end - i - 1);
            while (end < S.size() && (IsDigit(S[end]) || S[end] == '-'))
                ++end;
            if (word == "u") { // a Unicode character and its one substitute
                if (end < S.size() && S[end] == ' ')
                    ++end;
                if (end < S.size())
                    ++end;
                items.push_back({TItem::Control, S.mid(i, end - i), {}});
                i = end;
                continue;
            }
            if (end < S.size() && S[end] == ' ')
                ++end;
            if (word == "fldinst" || word == "insrsid" || !KeepControl(word)) {
                i = end;
                continue;
            }
            QByteArray control = S.mid(i, end - i);
            if (!control.endsWith(' '))
                control += ' ';
            items.push_back({TItem::Control, control, {}});
            i = end;
            continue;
        }
        // "\'xx", "\{", "\}", "\*", "\~"...
        const qsizetype len = (i + 1 < S.size() && S[i + 1] == '\'') ? 4 : 2;
        const QByteArray symbol = S.mid(i, len);
        if (symbol != "\\*")
            items.push_back({TItem::Control, symbol, {}});
        i += len;
    }
    return items;
}

QByteArray Render(std::vector<TItem> AItems);

// Plain text of rendered RTF, to decide on brackets.
bool NeedsBrackets(const QByteArray &ARendered)
{
    for (qsizetype i = 0; i < ARendered.size(); ++i) {
        const char c = ARendered[i];
        if (c == '\\') {
            if (i + 1 < ARendered.size() && ARendered[i + 1] == '\'') {
                if (ARendered.mid(i + 2, 2).toLower() == "b7") // the multiplication dot
                    return true;
                i += 3;
                continue;
            }
            while (i + 1 < ARendered.size() && (IsLetter(ARendered[i + 1]) || IsDigit(ARendered[i + 1])))
                ++i;
            continue;
        }
        if (c == '{' || c == '}')
            continue;
        if (c == ' ' || c == '+' || c == '-' || c == '/' || c == '*' || c == '=' || c == '\xb7')
            return true;
    }
    return false;
}

QByteArray Bracketed(const QByteArray &A)
{
    return NeedsBrackets(A) ? "(" + A + ")" : A;
}

// The arguments of a switch: the items from AAt, which must open with "(", split at ";" up to the
// matching ")". AAt moves past it. False when there is no "(".
bool Arguments(std::vector<TItem> &AItems, size_t &AAt, QList<QByteArray> &AArgs)
{
    AArgs.clear();
    if (AAt >= AItems.size() || AItems[AAt].Kind != TItem::Text || !AItems[AAt].Bytes.startsWith('('))
        return false;
    size_t k = AAt;
    int depth = 0;
    std::vector<TItem> arg;
    bool first = true;
    for (; k < AItems.size(); ++k) {
        TItem &item = AItems[k];
        if (item.Kind != TItem::Text) {
            arg.push_back(std::move(item)); // read once: the caller goes on after the arguments
            continue;
        }
        for (qsizetype j = 0; j < item.Bytes.size(); ++j) {
            const char c = item.Bytes[j];
            if (first) { // the opening bracket
                first = false;
                depth = 1;
                continue;
            }
            if (c == '(')
                ++depth;
            if (c == ')' && --depth == 0) {
                AArgs << Render(std::move(arg));
                // What follows the closing bracket in this text item stays for the caller.
                const QByteArray rest = item.Bytes.mid(j + 1);
                if (rest.isEmpty()) {
                    AAt = k + 1;
                } else {
                    AItems[k].Bytes = rest;
                    AAt = k;
                }
                return true;
            }
            if (c == ';' && depth == 1) {
                AArgs << Render(std::move(arg));
                arg = {};
                continue;
            }
            // The character with the run of text after it that holds no bracket or separator.
            qsizetype end = j + 1;
            while (end < item.Bytes.size() && item.Bytes[end] != '(' && item.Bytes[end] != ')' &&
                   item.Bytes[end] != ';')
                ++end;
            if (arg.empty() || arg.back().Kind != TItem::Text)
                arg.push_back({TItem::Text, {}, {}});
            arg.back().Bytes.append(item.Bytes.constData() + j, end - j);
            j = end - 1;
        }
    }
    // No closing bracket: what was read is the one argument.
    AArgs << Render(std::move(arg));
    AAt = AItems.size();
    return true;
}

QByteArray Render(std::vector<TItem> items)
{
    QByteArray out;
    size_t i = 0;
    while (i < items.size()) {
        TItem &item = items[i];
        if (item.Kind == TItem::Text) {
            out += item.Bytes;
            ++i;
            continue;
        }
        if (item.Kind == TItem::Control) {
            out += item.Bytes;
            ++i;
            continue;
        }
        if (item.Kind == TItem::Group) {
            out += '{';
            out += Render(std::move(item.Children));
            out += '}';
            ++i;
            continue;
        }
        // A run of switches, then their arguments.
        QList<QByteArray> switches;
        while (i < items.size() && items[i].Kind == TItem::Switch)
            switches << items[i++].Bytes;
        const auto has = [&switches](const char *AName) {
            for (const QByteArray &s : switches)
                if (s.startsWith(AName) &&
                    (s.size() == qsizetype(strlen(AName)) || !IsLetter(s[qsizetype(strlen(AName))])))
                    return true;
            return false;
        };
        if (has("d")) // a displacement has no arguments and draws nothing
            continue;
        QList<QByteArray> args;
        if (!Arguments(items, i, args))
            continue;
        const QByteArray first = args.value(0);
        if (has("f")) {
            out += Bracketed(first) + '/' + Bracketed(args.value(1));
        } else if (has("s")) {
            if (has("do"))
                out += "{\\sub " + first + '}';
            else if (has("up"))
                out += "{\\super " + first + '}';
            else
                out += args.join(' ');
        } else if (has("r")) {
            const QByteArray radicand = args.size() > 1 ? args.last() : first;
            const QByteArray degree = args.size() > 1 ? args.first() : QByteArray();
            out +=
                (degree.isEmpty() ? QByteArray() : "{\\super " + degree + '}') + "\\u8730?(" + radicand + ')';
        } else if (has("b")) {
            out += '(' + args.join(' ') + ')';
        } else if (has("i")) {
            const QByteArray sign = has("su") ? "\\u931?" : has("pr") ? "\\u928?" : "\\u8747?";
            out += sign;
            if (!first.isEmpty())
                out += "{\\sub " + first + '}';
            if (!args.value(1).isEmpty())
                out += "{\\super " + args.value(1) + '}';
            out += ' ' + args.value(2);
        } else if (has("o") || has("x")) {
            out += first;
        } else {
            out += args.join(' ');
        }
    }
    return out;
}

} // namespace

QByteArray RtfEqResult(const QByteArray &AInstruction)
{
    qsizetype i = 0;
    std::vector<TItem> items = Parse(AInstruction, i, false);
    QByteArray rendered = Render(std::move(items)).trimmed();
    // Drop the field's name and the blank after it.
    const qsizetype eq = rendered.indexOf("EQ");
    if (eq >= 0)
        rendered.remove(eq, eq + 2 < rendered.size() && rendered[eq + 2] == ' ' ? 3 : 2);
    return rendered;
}

void RtfAddEqFieldResults(QByteArray &S)
{
    if (!S.contains("{\\field"))
        return;
    const char *const data = S.constData();
    const auto view = [data](qsizetype AFrom, qsizetype ATo) {
        return std::string_view(data + AFrom, size_t(ATo - AFrom));
    };
    // A large report repeats the same formulas thousands of times: each distinct field code is
    // worked out once. The keys point into S, which stays as it is until the end.
    std::unordered_map<std::string_view, QByteArray> results;
    QByteArray out;
    out.reserve(S.size() + S.size() / 4); // the results add about as much as the field codes
    qsizetype from = 0;
    for (qsizetype at = S.indexOf("{\\field"); at >= 0; at = S.indexOf("{\\field", at + 1)) {
        const qsizetype end = GroupEnd(S, at);
        if (end < 0)
            break;
        const qsizetype inst = S.indexOf("{\\*\\fldinst", at);
        if (inst < 0 || inst >= end)
            continue;
        const qsizetype instEnd = GroupEnd(S, inst);
        if (instEnd < 0 || instEnd > end)
            continue;
        const std::string_view instruction = view(inst + 11, instEnd - 1);
        // Only equation fields, and only where no result is stored.
        if (instruction.find("EQ ") == std::string_view::npos)
            continue;
        const qsizetype result = S.indexOf("{\\fldrslt", instEnd);
        qsizetype resultEnd = -1;
        if (result >= 0 && result < end) {
            resultEnd = GroupEnd(S, result);
            const QByteArrayView stored =
                QByteArrayView(data + result + 9, resultEnd - 1 - (result + 9)).trimmed();
            if (!stored.isEmpty() && stored != "{}")
                continue;
        }
        auto known = results.find(instruction);
        if (known == results.end())
            known = results
                        .emplace(instruction,
                                 RtfEqResult(QByteArray(instruction.data(), qsizetype(instruction.size()))))
                        .first;
        const qsizetype keepTo = resultEnd >= 0 ? result : instEnd;
        out.append(data + from, keepTo - from);
        out.append("{\\fldrslt ").append(known->second).append('}');
        from = resultEnd >= 0 ? resultEnd : instEnd;
        at = end - 1;
    }
    if (from == 0)
        return;
    out.append(data + from, S.size() - from);
    S = std::move(out);
}

QString RtfAddEqFieldResults(const QString &S)
{
    QByteArray bytes = S.toUtf8();
    RtfAddEqFieldResults(bytes);
    return QString::fromUtf8(bytes);
}
