#!/usr/bin/env python3
"""Builds the two exception lists of the Russian word-ending cutter.

The lists hold real Russian word forms (from the Hunspell Russian dictionary,
Debian package hunspell-ru) whose apparent inflection ending belongs to the
stem: cutting by the general ending rules would eat into the letters that every
form of the word shares. A few rows are fixed by hand (see FIXED_*), the rest is
chosen deterministically from the dictionary so that the lists keep their sizes
and their counts per ending.

Run by hand when the lists must be rebuilt; the output is committed:
    tools/make_ending_exceptions.py [/usr/share/hunspell/ru_RU] [out-dir, default common/data]
It writes ending_exception_words.txt and ending_exception_tails.txt (code page
1251, one entry per line, sorted by byte value) and EndingExceptions.inc (the
C++ tables compiled into the common library).
"""

import os
import re
import sys
from collections import defaultdict

LETTERS = set(chr(c) for c in range(ord("А"), ord("Я") + 1))

# The cutter's ending groups, as the C++ cutter holds them.
G4 = {"ЬЕГО", "ЬЯМИ", "ЬЕМУ", "ЬИМИ"}
G3A = {"ЫМИ", "УМЯ", "ЬМЯ", "ЬЕЙ", "ЬЯХ", "ЬЯМ", "ЬИМ"}
G3B = {"ОГО", "АМИ", "ЕГО", "ЯМИ", "ИМИ", "ОМУ", "ЕМЯ", "ЕМУ", "ЕМИ"}
G3C = {"ЬЕВ", "ЬЕМ", "ЬИХ"}
G2A = {"ЬЮ", "ЬЕ", "ЬЯ", "ЬИ", "ЮЮ"}
G2B = {"ИЕ", "ОЙ", "ЫЕ", "ИЙ", "АЯ", "ЕЙ", "ОЕ", "ЫЙ", "ЕЕ", "УЮ", "ЯЯ", "ОЮ", "ЕЮ"}
G2C = {"ЫХ", "ОВ", "ОМ", "ИХ", "ЕМ", "АХ", "ЫМ", "ЯХ", "ИМ", "АМ", "ЯМ", "УХ", "ЕВ", "ЕХ", "УМ"}
G1 = {"И", "Я", "Е", "А", "Й", "О", "Ы", "Ь", "Ю", "У"}

# Affix flags of the Hunspell Russian dictionary that only nouns carry.
NOUN_FLAGS = set("FGHIJKNO")

WORD_COUNT = 1986
TAIL_COUNT = 519
# Words per ending, for the endings whose counts are fixed; the rest end otherwise.
WORD_ENDINGS = {"ИЙ": 438, "ОЙ": 101, "ОВ": 100, "ИХ": 69, "ЕЕ": 56, "ОГО": 16, "ИЕ": 16, "ЕВ": 10}
TAIL_ENDINGS = {"ИЙ": 419, "ИЕ": 62, "ЕЕ": 17, "ЕМУ": 13, "ЕВ": 8}

FIXED_WORDS = [
    "АБУЛИЙ", "АВАРИЙ", "ТАНТЬЕМУ", "МНОГО", "ИТОГО", "ОЗИМИ", "ГУРЬЕВ", "ВОРОБЬИХ",
    "НИКОЛАЕВ", "КРУЖЕВ", "ЛЬВОВ", "БАГРЕНИЕ", "АЛЛЕЕ", "ГЕРОЙ", "АГРОНОМУ", "ЯЧЕЮ",
    # "ЕВ" words that reach the two-letter rule, and three more "ЬЕВ" names.
    "ГОРДИЕВ", "КИЕВ", "КОЩЕЕВ", "ПЕЧЕВ", "ЮРЬЕВ", "ВАСИЛЬЕВ", "СОЛОВЬЕВ",
    # Nouns in "ОЙ" whose "О" is the stem's.
    "ПОКОЙ", "ЗАСТОЙ", "ПРИБОЙ", "НАСТОЙ", "ЗАБОЙ", "УДОЙ", "ПОКРОЙ", "СТРОЙ", "ЗНОЙ", "ГНОЙ",
    "СЛОЙ", "ПОСТОЙ", "ЗАПОЙ", "ПЕРЕБОЙ", "ОТБОЙ", "УБОЙ", "РАЗБОЙ", "НАДОЙ", "КОНВОЙ", "ИЗГОЙ",
    "ГОБОЙ", "БОЙ", "РОЙ", "ВОЙ", "ВОДОПОЙ", "НАСТРОЙ", "ПОДБОЙ", "ПРОБОЙ", "УПОКОЙ", "КОВБОЙ", "ХВОЙ",
    "СОЙ", "МОРДОБОЙ", "НОЙ", "ГОЙ", "КРОЙ", "РАСКРОЙ", "ОТСТОЙ", "ПОДСЛОЙ", "ПАЛЕОЗОЙ",
    "ПРОТЕРОЗОЙ", "АРХЕОЗОЙ", "НЕДОСТРОЙ", "ПЕРЕГНОЙ", "ВОДОБОЙ", "ПОДОЙ", "ПЛЕЙБОЙ", "ПЕРЕСТОЙ",
    "СУПЕРГЕРОЙ", "МЕЗОЗОЙ", "КАЙНОЗОЙ", "ФАНЕРОЗОЙ", "КРИПТОЗОЙ", "ДОМОСТРОЙ", "ДОЛГОСТРОЙ",
    "ХАНОЙ", "УРЕНГОЙ", "ДЖАНКОЙ", "ЛЕВКОЙ", "АНАЛОЙ", "КОЗОДОЙ", "ЗВЕРОБОЙ", "КИТОБОЙ",
    "ПОДВОЙ", "СТЕКЛОБОЙ", "МЕТРОСТРОЙ", "ДНЕПРОСТРОЙ", "ЗОЙ", "ОПОЙ", "РАЗНОБОЙ", "ПРОМСТРОЙ",
    "ЖИЛСТРОЙ", "ГИДРОСТРОЙ", "ТРАНССТРОЙ",
    # Towns, surnames and nouns in "ОВ" whose "ОВ" is the stem's.
    "ТАМБОВ", "РОСТОВ", "ПСКОВ", "САРАТОВ", "ХАРЬКОВ", "КОВРОВ", "ЧЕРНИГОВ", "ОЧАКОВ", "ФАСТОВ",
    "БОБРОВ", "ЛЬГОВ", "ВАСИЛЬКОВ", "БОРИСОВ", "ОСТРОВ", "ПОКРОВ", "ПЛОВ", "УЛОВ", "ВЫЗОВ",
    "ПОЛУОСТРОВ", "ОТЛОВ", "ВЫЛОВ", "ПТИЦЕЛОВ", "КРЫСОЛОВ", "МУХОЛОВ", "РЫБОЛОВ", "ЗВЕРОЛОВ",
    "ИВАНОВ", "ПЕТРОВ", "СМИРНОВ", "ПОПОВ", "СОКОЛОВ", "КОЗЛОВ", "НОВИКОВ", "МОРОЗОВ", "ВОЛКОВ",
    "ЛЕРМОНТОВ", "ЧЕХОВ", "КУЗНЕЦОВ",
    # Nouns in "ИХ" and plurals of nouns in "ИХА".
    "СЛОНИХ", "ЗАЙЧИХ", "ПОВАРИХ", "ШУМИХ", "ВОЛЧИХ", "ТКАЧИХ", "ПОРТНИХ", "КРОЛЬЧИХ", "ЛОСИХ",
    "ЖУРАВЛИХ", "ОЛЕНИХ", "КУПЧИХ", "ДЬЯЧИХ", "ТРУСИХ", "ЧИЖИХ", "ЕЖИХ", "ЩЕГОЛИХ", "СТОРОЖИХ",
    "ДВОРНИЧИХ", "МЕЛЬНИЧИХ", "ШУТИХ", "ПСИХ", "СТИХ", "ЧИХ", "ШТИХ", "ТРИСТИХ", "ДИСТИХ",
    "МОНОСТИХ", "ПЛОВЧИХ", "БАРСУЧИХ", "СОБОЛИХ", "БОБРИХ", "КРОТИХ", "ГРЕЧИХ", "ОБЛЕПИХ",
    "НЕРАЗБЕРИХ", "ЦЮРИХ", "ГЕНРИХ", "ФРИДРИХ", "ДИТРИХ", "УЛЬРИХ", "ЭРИХ",
    # Adverbs in "ОЙ": nothing of them is an ending.
    "ДОМОЙ", "ДОЛОЙ", "ВПЕРВОЙ", "НАПЕРЕБОЙ", "ВРАЗНОБОЙ", "ВПЕРЕБОЙ", "ВНАКРОЙ",
    # Adverbs and names in "ОГО" whose "ОГО" is no ending.
    "НЕМНОГО", "СТРОГО", "НЕСТРОГО", "УБОГО", "ПОЛОГО", "ОТЛОГО", "ДОРОГО", "НЕДОРОГО",
    "ЗАДОРОГО", "ПРЕМНОГО", "НАСТРОГО", "ПРЕСТРОГО", "ЛОГО", "ТОГО",
]
FIXED_TAILS = [
    "АВАНИЙ", "АДАНИЙ", "АДЕНИЙ", "АРЕНИЕ", "ВЕНИЕ", "ЖЕНИЕ", "БАТАРЕЕ", "БЛЕМУ", "ДРЕМУ",
    "ДЕВ", "ЛЕВ", "НЕВ", "ПЕВ", "ЯЗЫЧИЙ", "ЯТИЙ", "АНИЕ", "ЗДАНИЙ",
    # Accusatives and datives of nouns in "ЕМА" and "ЕМ": the "ЕМ" is the stem's.
    "СХЕМУ", "СТЕМУ", "ОРЕМУ", "ТЕРЕМУ", "ГАРЕМУ", "ШЛЕМУ", "ЪЕМУ", "КСЕМУ", "ОЗЕМУ",
    "АДЕМУ", "РФЕМУ",
    "СЕВ", "ЗЕВ", "ГРЕВ", "ХЛЕВ",
]
# Words the cutter must cut by the general rules (they show the rules at work).
GENERAL_WORDS = {
    "КНИГАМИ", "СТУДЕНТАМИ", "УЧЕБНИКОВ", "КНИГА", "КНИГОЙ", "ЛИТЕРАТУРЫ", "УЧИТЬСЯ",
    "БОЛЬШЕМУ", "ЗДАНИЕ", "ИЗДАНИЙ", "СВОЕГО", "СЕМЬЕЙ", "УЧЕНЬЕ", "ЧТО-ТО",
}


def ends_in_group(w, n, group):
    return w[-n:] in group


def cut(word, words, tails):
    """The cutter's rule, as the C++ code runs it."""
    n = len(word)
    if n < 4 or any(c not in LETTERS and c != "-" for c in word):
        return 0
    r = 0
    w = word
    if w.endswith("СЯ"):
        r, w, n = 2, w[:-2], n - 2
    in_words = w in words

    def has_tail():
        return any(w[-k:] in tails for k in range(10, 2, -1) if k <= len(w))

    if n > 4 and w[-4:] in G4:
        return r + (1 if w[-4:] == "ЬЕМУ" and in_words else 4)
    if n > 3:
        e = w[-3:]
        if e in G3A:
            return r + 3
        if e in G3B:
            if in_words:
                return r + 1
            if e != "ЕМУ":
                return r + 3
            return r + (1 if has_tail() else 3)
        if e in G3C:
            return r + (0 if in_words else 3)
    if n > 2:
        e = w[-2:]
        if e in G2A:
            return r + 2
        if e in G2B:
            if in_words:
                return r + 1
            if e in ("ИЕ", "ИЙ", "ЕЕ") and has_tail():
                return r + 1
            return r + 2
        if e in G2C:
            if not in_words:
                return r + 2
            if e != "ЕВ":
                return r
            return r + (0 if has_tail() else 2)
        if w[-1] in G1 and not (w[-1] == "Й" and in_words):
            return r + 1
    return r


def read_affixes(path):
    rules = defaultdict(list)
    with open(path, encoding="utf-8") as f:
        for line in f:
            parts = line.split()
            if len(parts) >= 5 and parts[0] == "SFX":
                flag, strip, add, cond = parts[1], parts[2], parts[3], parts[4]
                strip = "" if strip == "0" else strip
                add = "" if add == "0" else add
                rules[flag].append((strip, add, re.compile("(?:" + cond + ")$")))
    return rules


def expand(dic_path, rules):
    """Yields (lemma id, upper-case form, noun lemma) for every form the dictionary makes."""
    with open(dic_path, encoding="utf-8") as f:
        next(f)
        for lemma_id, line in enumerate(f):
            word, _, flags = line.strip().partition("/")
            forms = {word}
            for flag in flags:
                for strip, add, cond in rules.get(flag, ()):
                    if cond.search(word) and word.endswith(strip):
                        forms.add(word[: len(word) - len(strip)] + add)
            is_noun = bool(flags) and set(flags) <= NOUN_FLAGS
            for form in forms:
                yield lemma_id, form.upper(), is_noun


def common_prefix_len(forms):
    first, last = min(forms), max(forms)
    k = 0
    while k < len(first) and k < len(last) and first[k] == last[k]:
        k += 1
    return k


def main():
    base = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/hunspell/ru_RU"
    out = sys.argv[2] if len(sys.argv) > 2 else os.path.join(os.path.dirname(__file__), "..", "common", "data")
    rules = read_affixes(base + ".aff")
    lemma_forms = defaultdict(set)
    noun_lemmas = set()
    for lemma_id, form, is_noun in expand(base + ".dic", rules):
        lemma_forms[lemma_id].add(form)
        if is_noun:
            noun_lemmas.add(lemma_id)
    # The shortest shared stem over every inflected lemma a form belongs to, and
    # whether one of them is a noun (forms only of verbs and adjectives stay out).
    stem_len = {}
    noun_form = {}
    for lemma_id, forms in lemma_forms.items():
        if len(forms) < 5:  # bare forms and plural-only entries show no whole paradigm
            continue
        k = common_prefix_len(forms)
        for form in forms:
            stem_len[form] = min(stem_len.get(form, k), k)
            noun_form[form] = noun_form.get(form, False) or lemma_id in noun_lemmas

    def usable(form, longest):
        return 3 <= len(form) <= longest and all(c in LETTERS for c in form) and not form.endswith("СЯ")

    # good: the general rule cuts into the stem, the exception keeps it.
    # bad: the general rule is right; an exception would spoil it.
    def judge(form, kept):
        general = len(form) - cut(form, (), ())
        if general >= stem_len[form]:
            return "bad"
        good = noun_form[form] and general < kept and kept >= stem_len[form]
        return "good" if good else "neutral"

    word_judgement = {}
    for form in stem_len:
        if usable(form, 17):
            word_judgement[form] = judge(form, len(form) - cut(form, {form}, ()))

    def first_ending(form, endings):
        return next((e for e in sorted(endings, key=len, reverse=True) if form.endswith(e)), None)

    # Tails: short suffixes that every judged form ending in them agrees with.
    tail_keep = {"ИЙ": 1, "ИЕ": 1, "ЕЕ": 1, "ЕМУ": 1, "ЕВ": 0}
    suffix_good = defaultdict(int)
    suffix_bad = set()
    for form in stem_len:
        if not usable(form, 99) or len(form) < 4:
            continue
        ending = first_ending(form, tail_keep)
        if ending is None:
            continue
        verdict = judge(form, len(form) - tail_keep[ending])
        for k in range(3, min(10, len(form)) + 1):
            suffix = form[-k:]
            if verdict == "bad":
                suffix_bad.add(suffix)
            elif verdict == "good":
                suffix_good[suffix] += 1

    six_ev = [w for w in FIXED_WORDS if w.endswith("ЕВ") and not w.endswith("ЬЕВ")]
    forbidden_tails = {w[-k:] for w in list(GENERAL_WORDS) + six_ev for k in range(3, len(w) + 1)}
    first_tail, last_tail = FIXED_TAILS[0], "ЯТИЙ"

    def tail_ok(t):
        return enc(first_tail) <= enc(t) <= enc(last_tail) and t not in forbidden_tails

    tails = set(FIXED_TAILS)
    for ending, count in TAIL_ENDINGS.items():
        have = [t for t in tails if first_ending(t, tail_keep) == ending]
        pool = [s for s, n in suffix_good.items()
                if s not in suffix_bad and s not in tails and tail_ok(s)
                and first_ending(s, tail_keep) == ending and len(s) > len(ending)]
        # Prefer tails that cover most forms, then short ones.
        pool.sort(key=lambda s: (-suffix_good[s], len(s), enc(s)))
        need = count - len(have)
        if need < 0 or len(pool) < need:
            sys.exit(f"tails in {ending}: have {len(have)}, pool {len(pool)}, want {count}")
        tails.update(pool[:need])

    def has_tail(w):
        return any(w[-k:] in tails for k in range(10, 2, -1) if k <= len(w))

    first_word, last_word = "АБУЛИЙ", "ЯЧЕЮ"
    words = set(FIXED_WORDS)
    candidates = [w for w, v in word_judgement.items()
                  if v == "good" and w not in GENERAL_WORDS and enc(first_word) <= enc(w) <= enc(last_word)
                  and not (w.endswith("ЕВ") and has_tail(w))]
    by_ending = defaultdict(list)
    for w in candidates:
        if w in words:
            continue
        ending = first_ending(w, WORD_ENDINGS) or ""
        by_ending[ending].append(w)
    other_count = WORD_COUNT - sum(WORD_ENDINGS.values())
    for ending, count in list(WORD_ENDINGS.items()) + [("", other_count)]:
        have = [w for w in words if (first_ending(w, WORD_ENDINGS) or "") == ending]
        # Words a tail already covers add nothing; take the others first.
        pool = sorted(by_ending[ending], key=lambda w: (has_tail(w), enc(w)))
        need = count - len(have)
        uncovered = [w for w in pool if not has_tail(w)]
        if need < 0 or len(pool) < need:
            sys.exit(f"words in {ending or 'other endings'}: have {len(have)}, pool {len(pool)}, want {count}")
        source = uncovered if len(uncovered) >= need else pool
        # An even spread over the alphabet rather than the first letters only.
        step = len(source) / need if need else 1
        words.update(source[int(i * step)] for i in range(need))

    check(words, tails)
    write_list(os.path.join(out, "ending_exception_words.txt"), words)
    write_list(os.path.join(out, "ending_exception_tails.txt"), tails)
    write_inc(os.path.join(out, "EndingExceptions.inc"), words, tails)


def enc(text):
    return text.encode("cp1251")


def check(words, tails):
    assert len(words) == WORD_COUNT, len(words)
    assert len(tails) == TAIL_COUNT, len(tails)
    assert min(words, key=enc) == "АБУЛИЙ" and max(words, key=enc) == "ЯЧЕЮ"
    assert min(tails, key=enc) == "АВАНИЙ" and max(tails, key=enc) == "ЯТИЙ"
    for ending, count in WORD_ENDINGS.items():
        assert sum(w.endswith(ending) for w in words) == count, ending
    for ending, count in TAIL_ENDINGS.items():
        assert sum(t.endswith(ending) for t in tails) == count, ending
    assert all(3 <= len(w) <= 17 for w in words) and all(3 <= len(t) <= 10 for t in tails)


def write_list(path, items):
    with open(path, "wb") as f:
        for item in sorted(items, key=enc):
            f.write(enc(item) + b"\n")


def write_inc(path, words, tails):
    def table(name, items):
        rows = [f'    "{escape(enc(item))}", // {item}' for item in sorted(items, key=enc)]
        return f"constexpr std::string_view {name}[] = {{\n" + "\n".join(rows) + "\n};\n"

    with open(path, "w", encoding="utf-8") as f:
        f.write("// Generated by tools/make_ending_exceptions.py; do not edit by hand.\n")
        f.write("// Code page 1251 texts, sorted by byte value.\n")
        f.write(table("kEndingExceptionWords", words))
        f.write(table("kEndingExceptionTails", tails))


def escape(data):
    return "".join(chr(b) if 0x20 <= b < 0x7F and b not in (0x22, 0x5C) else f"\\{b:03o}" for b in data)


if __name__ == "__main__":
    main()
