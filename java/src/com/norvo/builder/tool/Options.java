package com.norvo.builder.tool;

import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import java.util.Set;

/**
 * The command line of the tools: "--name value" pairs. Unknown names, a name without its value
 * and a name given twice (unless it may repeat) are usage errors.
 */
final class Options {
    /** A command line that cannot be read: the tool prints its usage after the message. */
    static final class UsageError extends IllegalArgumentException {
        private static final long serialVersionUID = 1L;

        UsageError(String message) {
            super(message);
        }
    }

    private final Map<String, List<String>> values = new HashMap<>();

    Options(String[] args, Set<String> known, Set<String> repeatable) {
        for (int i = 0; i < args.length; i++) {
            String key = args[i];
            String name = key.startsWith("--") ? key.substring(2) : null;
            if (name == null || !(known.contains(name) || repeatable.contains(name))) {
                throw new UsageError("unknown option '" + key + "'");
            }
            if (i + 1 >= args.length) {
                throw new UsageError(key + " needs a value");
            }
            List<String> list = values.computeIfAbsent(name, k -> new ArrayList<>());
            if (!list.isEmpty() && !repeatable.contains(name)) {
                throw new UsageError(key + " given more than once");
            }
            list.add(args[++i]);
        }
    }

    boolean has(String name) {
        return values.containsKey(name);
    }

    /** The value of an option that must be given and must not be empty. */
    String required(String name) {
        String value = get(name, null);
        if (value == null || value.isEmpty()) {
            throw new UsageError("--" + name + " is required");
        }
        return value;
    }

    String get(String name, String fallback) {
        List<String> list = values.get(name);
        return list == null ? fallback : list.get(0);
    }

    /** Every value of a repeatable option, in command-line order. */
    List<String> all(String name) {
        return values.getOrDefault(name, List.of());
    }
}
