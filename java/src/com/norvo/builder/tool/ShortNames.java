package com.norvo.builder.tool;

import java.util.ArrayList;
import java.util.HashMap;
import java.util.HashSet;
import java.util.List;
import java.util.Map;
import java.util.Set;

/**
 * The names of one folder's entries as the FileName and DefaultDir columns hold them: a long name
 * that is already a valid short (8.3) name stands alone, any other gets a generated short name in
 * front, "SHORT~1.EXT|long name". Files and subfolders of a folder share one name space on
 * Windows, so they are named together.
 *
 * The generated names follow our own convention in the shape of the familiar "~N" names, not
 * Windows' exact algorithm (which switches to hashed names after a few collisions): what the
 * installer needs is a valid 8.3 name per entry, unique in its folder and stable for the same
 * input. The cost is linear in the number of names, however many share a prefix.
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
     * The scheme: blanks and all dots but the last dropped, other characters not allowed in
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
        // Numbers are handed out per visible prefix: every name whose candidates start with the
        // same characters continues where the last one stopped instead of trying all the taken
        // ones again, which made a folder of many similar names cost quadratic time.
        int tail = 1;
        while (true) {
            int digits = Integer.toString(tail).length();
            String prefix = stem.substring(0, Math.min(stem.length(), 7 - digits));
            String key = prefix + '\0' + suffix;
            int next = Math.max(tail, nextTail.getOrDefault(key, 1));
            if (Integer.toString(next).length() != digits) {
                tail = next;  // more digits leave less room for the prefix: choose it again
                continue;
            }
            String candidate = prefix + "~" + next + suffix;
            tail = next + 1;
            nextTail.put(key, tail);
            if (taken.add(candidate)) {
                return candidate;
            }
        }
    }

    /** Upper case, without blanks and dots, with characters outside short names replaced. */
    private static String clean(String text) {
        StringBuilder out = new StringBuilder(text.length());
        for (char c : WindowsNames.folded(text).toCharArray()) {
            if (c == ' ' || c == '.') {
                continue;
            }
            boolean plain = (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || "!#$%&'()-@^_`{}~".indexOf(c) >= 0;
            out.append(plain ? c : '_');
        }
        return out.toString();
    }
}
