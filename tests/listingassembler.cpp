/*
 * Assembles a 6502 listing into an Atari DOS load file, so its bytes can be compared with an
 * executable. assemble clears all state and gathers macro bodies, then runs two passes over the
 * lines. The first pass learns where labels fall, counting symbols not yet defined as 0. The
 * second pass reassembles with those values, checks that no label moved, and alone records
 * problems. Bytes go into address-contiguous segments, and loadFile writes them out with their
 * headers.
 */
#include "listingassembler.h"

namespace {

constexpr int RunAddressVector = 0x02E0;

constexpr int Absent = -1;

// The opcode of each addressing mode that a mnemonic of the listing takes.
struct Opcodes
{
    int implied;
    int immediate;
    int zeroPage;
    int absolute;
    int relative;
};

struct Mnemonic
{
    const char *name;
    Opcodes opcodes;
};

// Absent marks an addressing mode a mnemonic lacks; names match exactly and in lower case.
constexpr Mnemonic mnemonics[] = {
    // implied, immediate, zero page, absolute, relative
    {"lda", {Absent, 0xA9, 0xA5, 0xAD, Absent}},
    {"sta", {Absent, Absent, 0x85, 0x8D, Absent}},
    {"cmp", {Absent, 0xC9, Absent, Absent, Absent}},
    {"and", {Absent, 0x29, Absent, Absent, Absent}},
    {"jmp", {Absent, Absent, Absent, 0x4C, Absent}},
    {"bne", {Absent, Absent, Absent, Absent, 0xD0}},
    {"beq", {Absent, Absent, Absent, Absent, 0xF0}},
    {"nop", {0xEA, Absent, Absent, Absent, Absent}},
    {"rts", {0x60, Absent, Absent, Absent, Absent}},
};

Opcodes opcodesOf(const QString &mnemonic)
{
    for (const Mnemonic &known : mnemonics) {
        if (mnemonic == QLatin1String(known.name))
            return known.opcodes;
    }
    // An unknown mnemonic gets all Absent, so every mode check in assembleInstruction fails for
    // it.
    return {Absent, Absent, Absent, Absent, Absent};
}

bool startsSymbol(QChar c)
{
    return c.isLetter() || c == '_';
}

bool continuesSymbol(QChar c)
{
    return c.isLetterOrNumber() || c == '_';
}

} // namespace

QByteArray ListingAssembler::assemble(const QString &listing)
{
    problems.clear();
    symbols.clear();
    defines.clear();
    macros.clear();
    const QStringList lines = listing.split('\n');
    collectMacros(lines);
    // Symbols carry over between passes, so the second pass sees labels that the first found
    // further down. runPass discards the segments, so only the final pass's bytes reach loadFile.
    for (bool pass : {false, true}) {
        finalPass = pass;
        runPass(lines);
    }
    return loadFile();
}

// Macros may be called before they are defined, so their bodies are known
// before the first pass.
void ListingAssembler::collectMacros(const QStringList &lines)
{
    QStringList *body = nullptr;
    // Lines are compared untrimmed, so ".MACRO " and ".ENDM" count only in column one.
    for (const QString &line : lines) {
        if (line.startsWith(".MACRO "))
            body = &macros[line.mid(7).trimmed()];
        else if (line == ".ENDM")
            body = nullptr;
        else if (body)
            body->append(line.trimmed());
    }
}

void ListingAssembler::runPass(const QStringList &lines)
{
    segments.clear();
    segmentOpen = false;
    insideMacroDefinition = false;
    location = 0;
    for (lineNumber = 1; lineNumber <= lines.size(); ++lineNumber)
        assembleLine(lines[lineNumber - 1]);
}

void ListingAssembler::assembleLine(const QString &line)
{
    if (insideMacroDefinition) {
        // These bodies were already gathered by collectMacros, so the passes skip them up to
        // ".ENDM".
        insideMacroDefinition = line != ".ENDM";
        return;
    }
    const QString code = line.section(';', 0, 0);
    if (code.trimmed().isEmpty())
        return;
    // Leading whitespace marks a statement. Column-one text is a directive, an assignment or a
    // label.
    if (code.at(0).isSpace())
        assembleStatement(code.trimmed());
    else
        assembleColumnOneLine(code.trimmed());
}

void ListingAssembler::assembleColumnOneLine(const QString &code)
{
    const QString word = code.section(' ', 0, 0);
    const QString rest = code.section(' ', 1).trimmed();
    if (word == ".define") {
        defines.insert(rest.section(' ', 0, 0), rest.section(' ', 1));
    } else if (word == ".MACRO") {
        insideMacroDefinition = true;
    } else if (word == ".ALIGN") {
        const int alignment = evaluate(rest);
        // Rounds up to the next multiple. Example: 0x2345 aligned to 0x100 gives (0x2345 + 0xFF) /
        // 0x100 * 0x100 = 0x2400.
        location = (location + alignment - 1) / alignment * alignment;
    } else if (rest.startsWith('=')) {
        symbols.insert(word, evaluate(rest.mid(1).trimmed()));
    } else {
        defineLabel(word);
        if (!rest.isEmpty())
            assembleStatement(rest);
    }
}

void ListingAssembler::assembleStatement(const QString &statement)
{
    if (statement.startsWith(':')) {
        repeatStatement(statement);
        return;
    }
    const QString word = statement.section(' ', 0, 0);
    const QString operand = statement.section(' ', 1).trimmed();
    const int parenthesis = word.indexOf('(');
    if (parenthesis > 0 && defines.contains(word.left(parenthesis))) {
        expandDefine(statement, parenthesis);
    } else if (macros.contains(word)) {
        // Arguments are split on commas and kept as text; each is evaluated only when ":n" reads
        // it.
        expandMacro(macros.value(word), operand.split(','));
    } else if (word == "org") {
        location = evaluate(operand);
        // Closing the segment makes the next byte start a new one at the new location.
        segmentOpen = false;
    } else if (word == "run") {
        const int address = evaluate(operand);
        QByteArray data;
        data.append(char(address & 0xFF)).append(char(address >> 8 & 0xFF));
        segments.append({RunAddressVector, data});
        segmentOpen = false;
    } else if (word == ".byte" || word == "dta") {
        assembleData(operand);
    } else if (word == "mva") {
        // "mva src dst": the first word is the source, the rest the destination, and each gets its
        // own addressing mode.
        assembleInstruction("lda", operand.section(' ', 0, 0));
        assembleInstruction("sta", operand.section(' ', 1));
    } else {
        assembleInstruction(word, operand);
    }
}

// ":n statement" and, inside macros, ":+n statement": n times, with the
// counter # running from 0.
void ListingAssembler::repeatStatement(const QString &statement)
{
    QString countText = statement.section(' ', 0, 0).mid(1);
    if (countText.startsWith('+'))
        countText.remove(0, 1);
    bool isNumber = false;
    const int count = countText.toInt(&isNumber);
    if (!isNumber) {
        fail("bad repetition: " + statement);
        return;
    }
    const QString repeated = statement.section(' ', 1);
    // '#' in an expression reads this counter. Example: ":3 dta #" yields bytes 0, 1, 2. The reset
    // makes '#' read 0 outside repetitions.
    for (repetition = 0; repetition < count; ++repetition)
        assembleStatement(repeated);
    repetition = 0;
}

// A one-line macro: name(a,b) becomes its body with %%1 and %%2 replaced.
void ListingAssembler::expandDefine(const QString &statement, int openingParenthesis)
{
    if (!statement.endsWith(')')) {
        fail("unclosed call: " + statement);
        return;
    }
    const QStringList arguments = statement.mid(openingParenthesis + 1).chopped(1).split(',');
    QString body = defines.value(statement.left(openingParenthesis));
    // Replacing from the highest number down keeps %%1 from rewriting the front of %%10 or above.
    for (int i = arguments.size(); i >= 1; --i)
        body.replace("%%" + QString::number(i), arguments[i - 1]);
    // The expanded text goes back through assembleStatement, so it may itself be a macro call, a
    // repetition or another define.
    assembleStatement(body);
}

void ListingAssembler::expandMacro(const QStringList &body, const QStringList &arguments)
{
    // The innermost call's arguments lie on top, and ":n" reads them.
    macroArguments.append(arguments);
    for (const QString &line : body)
        assembleStatement(line);
    macroArguments.removeLast();
}

// Bytes, or words (low byte first) written as a(...).
void ListingAssembler::assembleData(const QString &items)
{
    for (const QString &rawItem : items.split(',')) {
        const QString item = rawItem.trimmed();
        if (item.startsWith("a(") && item.endsWith(')')) {
            // Example: a($1234) puts 0x34, then 0x12.
            putWord(evaluate(item.mid(2).chopped(1)));
            continue;
        }
        const int value = evaluate(item);
        if (value > 0xFF)
            fail("byte out of range: " + item);
        putByte(value);
    }
}

void ListingAssembler::assembleInstruction(const QString &mnemonic, const QString &operand)
{
    const Opcodes opcodes = opcodesOf(mnemonic);
    if (operand.isEmpty()) {
        if (opcodes.implied == Absent)
            fail("unknown instruction: " + mnemonic);
        putByte(opcodes.implied);
        return;
    }
    // A byte taken with < or > is an immediate value, as if written with #.
    const bool immediate = operand.startsWith('#') || operand.startsWith('<') || operand.startsWith('>');
    // '<' and '>' stay in the text so that the evaluator takes the byte; only '#' is stripped.
    const int value = evaluate(operand.startsWith('#') ? operand.mid(1) : operand);
    if (immediate) {
        if (opcodes.immediate == Absent || value > 0xFF)
            fail("bad immediate operand: " + mnemonic + ' ' + operand);
        putByte(opcodes.immediate);
        putByte(value);
    } else if (opcodes.relative != Absent) {
        // Counts from the instruction after the two-byte branch. Example: a branch at 0x2000 to
        // 0x1FF0 gives 0x1FF0 - 0x2002 = -18, stored as 0xEE.
        const int distance = value - (location + 2);
        // Only the final pass checks, since first-pass targets may still read 0.
        if (finalPass && (distance < -128 || distance > 127))
            fail("branch out of range: " + operand);
        putByte(opcodes.relative);
        putByte(distance & 0xFF);
    } else if (opcodes.zeroPage != Absent && value <= 0xFF && !valueUnknown) {
        putByte(opcodes.zeroPage);
        putByte(value);
    } else if (opcodes.absolute != Absent) {
        putByte(opcodes.absolute);
        putWord(value);
    } else {
        fail("bad operand: " + mnemonic + ' ' + operand);
    }
}

void ListingAssembler::defineLabel(const QString &name)
{
    // The -1 default never matches a location, so a label unknown to the first pass is reported
    // too.
    if (finalPass && symbols.value(name, -1) != location)
        fail("label moved between passes: " + name);
    symbols.insert(name, location);
}

int ListingAssembler::evaluate(const QString &expression)
{
    // Only evaluate clears the flag. valueOf, used for macro arguments, leaves it, so an unknown
    // symbol inside an argument marks the whole value unknown.
    valueUnknown = false;
    return valueOf(expression);
}

int ListingAssembler::valueOf(const QString &expression)
{
    ExpressionReader reader{expression, 0};
    const int value = sumOf(reader);
    // The whole text must be read; there are no spaces or subtraction, so "1-2" stops at '-' and
    // fails.
    if (reader.position != expression.size())
        fail("cannot read expression: " + expression);
    return value;
}

int ListingAssembler::sumOf(ExpressionReader &reader)
{
    // '*' binds tighter than '+': "2+3*4" reads 2 and then 3 * 4, giving 14.
    int sum = productOf(reader);
    while (reader.position < reader.text.size() && reader.text.at(reader.position) == '+') {
        ++reader.position;
        sum += productOf(reader);
    }
    return sum;
}

int ListingAssembler::productOf(ExpressionReader &reader)
{
    int product = primaryOf(reader);
    while (reader.position < reader.text.size() && reader.text.at(reader.position) == '*') {
        ++reader.position;
        product *= primaryOf(reader);
    }
    return product;
}

int ListingAssembler::primaryOf(ExpressionReader &reader)
{
    const QString &text = reader.text;
    if (reader.position >= text.size()) {
        fail("expression ends early: " + text);
        return 0;
    }
    const QChar first = text.at(reader.position++);
    // '<' and '>' apply to the next primary only: ">$1234+1" gives 0x12 + 1 = 0x13.
    if (first == '<')
        return primaryOf(reader) & 0xFF;
    if (first == '>')
        return primaryOf(reader) >> 8 & 0xFF;
    if (first == '#')
        return repetition;
    // The '$' and ':' prefixes are not part of the digits that follow.
    const int start = first == '$' || first == ':' ? reader.position : reader.position - 1;
    if (startsSymbol(first)) {
        while (reader.position < text.size() && continuesSymbol(text.at(reader.position)))
            ++reader.position;
        return symbolValue(text.mid(start, reader.position - start));
    }
    // Letters are read too, so hex digits A-F pass; a decimal number with letters fails toInt.
    while (reader.position < text.size() && text.at(reader.position).isLetterOrNumber())
        ++reader.position;
    bool isNumber = false;
    const int number = text.mid(start, reader.position - start).toInt(&isNumber, first == '$' ? 16 : 10);
    if (!isNumber) {
        fail("bad number in: " + text);
        return 0;
    }
    return first == ':' ? macroArgument(number) : number;
}

// Labels after the current line are unknown in the first pass and count as 0
// there.
int ListingAssembler::symbolValue(const QString &name)
{
    if (symbols.contains(name))
        return symbols.value(name);
    if (finalPass)
        fail("unknown symbol: " + name);
    // In the first pass an unknown symbol counts as 0 and marks the value unknown.
    valueUnknown = true;
    return 0;
}

int ListingAssembler::macroArgument(int number)
{
    // Arguments are numbered from 1; a call's unused trailing text still counts as an argument.
    if (macroArguments.isEmpty() || number < 1 || number > macroArguments.last().size()) {
        fail("no macro argument " + QString::number(number));
        return 0;
    }
    return valueOf(macroArguments.last().at(number - 1));
}

void ListingAssembler::putByte(int byte)
{
    // A new segment starts when none is open or when location has jumped. Example: after 0x10
    // bytes from 0x2000, 0x2010 continues the segment, but an .ALIGN to 0x2100 starts another.
    if (!segmentOpen || segments.last().start + segments.last().data.size() != location) {
        segments.append({location, QByteArray()});
        segmentOpen = true;
    }
    segments.last().data.append(char(byte));
    ++location;
}

void ListingAssembler::putWord(int word)
{
    putByte(word & 0xFF);
    putByte(word >> 8 & 0xFF);
}

void ListingAssembler::fail(const QString &message)
{
    // lineNumber is the listing line being assembled, so problems inside a macro or define name
    // the calling line.
    if (finalPass)
        problems.append(QStringLiteral("line %1: %2").arg(lineNumber).arg(message));
}

QByteArray ListingAssembler::loadFile() const
{
    // The file starts with 0xFFFF. Each segment then gives its first and last address, low byte
    // first, followed by its bytes.
    QByteArray file("\xFF\xFF", 2);
    for (const Segment &segment : segments) {
        const int last = segment.start + segment.data.size() - 1;
        for (int word : {segment.start, last}) {
            file.append(char(word & 0xFF));
            file.append(char(word >> 8 & 0xFF));
        }
        file.append(segment.data);
    }
    return file;
}
