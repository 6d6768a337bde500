package com.norvo.builder.tool;

import java.util.ArrayList;
import java.util.HashMap;
import java.util.HashSet;
import java.util.List;
import java.util.Locale;
import java.util.Map;
import java.util.Set;

/**
 * The names of one folder's entries as the FileName and DefaultDir columns hold them: a long name
 * that is already a valid short (8.3) name stands alone, any other gets a generated short name in
 * front, "SHORT~1.EXT|long name". Files and subfolders of a folder share one name space on
 * Windows, so they are named together.
 */
final class ShortNames {
    private ShortNames() {
    }

    /**
     * The column values of the given long names of one folder, in the same order. Fails when two
     * names differ only in case: they would be one file on Windows.
     */
    static List<String> assign(List<String> longNames) {
        Set<String> taken = new HashSet<>();
        Map<String, String> seen = new HashMap<>();
        for (String name : longNames) {
            String earlier = seen.putIfAbsent(WindowsNames.folded(name), name);
            if (earlier != null) {
                throw new IllegalArgumentException("'" + earlier + "' and '" + name
                        + "' differ only in case, which Windows does not tell apart");
            }
            // Names that need no generated short name claim theirs first, so a generated one
            // never takes a name that a real entry carries.
            if (WindowsNames.isShortName(name)) {
                taken.add(WindowsNames.folded(name));
            }
        }
        Map<String, Integer> nextTail = new HashMap<>();
        List<String> columns = new ArrayList<>(longNames.size());
        for (String name : longNames) {
            if (WindowsNames.isShortName(name)) {
                columns.add(name);
            } else {
                columns.add(generate(name, taken, nextTail) + "|" + name);
            }
        }
        return columns;
    }

    /**
     * Windows' scheme: blanks and all dots but the last dropped, other characters not allowed in
     * short names replaced by "_", upper case, at most three characters of extension, and the
     * stem cut so that "~" and the first free number fit into eight characters.
     */
    private static String generate(String longName, Set<String> taken, Map<String, Integer> nextTail) {
        int lastDot = longName.lastIndexOf('.');
        String stem = lastDot > 0 ? clean(longName.substring(0, lastDot)) : clean(longName);
        String extension = lastDot > 0 ? clean(longName.substring(lastDot + 1)) : "";
        if (stem.isEmpty()) {
            // ".profile" and the like: the whole name is the stem.
            stem = clean(longName);
            extension = "";
        }
        if (stem.isEmpty()) {
            stem = "_";
        }
        if (extension.length() > 3) {
            extension = extension.substring(0, 3);
        }
        String suffix = extension.isEmpty() ? "" : "." + extension;
        String family = stem + suffix;
        int tail = nextTail.getOrDefault(family, 1);
        while (true) {
            String number = "~" + tail;
            String candidate = stem.substring(0, Math.min(stem.length(), 8 - number.length())) + number + suffix;
            tail++;
            if (taken.add(candidate)) {
                nextTail.put(family, tail);
                return candidate;
            }
        }
    }

    /** Upper case, without blanks and dots, with characters outside short names replaced. */
    private static String clean(String text) {
        StringBuilder out = new StringBuilder(text.length());
        for (char c : text.toUpperCase(Locale.ROOT).toCharArray()) {
            if (c == ' ' || c == '.') {
                continue;
            }
            boolean plain = (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || "!#$%&'()-@^_`{}~".indexOf(c) >= 0;
            out.append(plain ? c : '_');
        }
        return out.toString();
    }
}
