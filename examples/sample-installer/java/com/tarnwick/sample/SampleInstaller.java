package com.tarnwick.sample;

import java.io.File;

/**
 * Stands in for the installer's Java side: prints what the launcher handed over, so that a
 * run of the sample installer shows which JVM was chosen and what reached the program.
 */
public final class SampleInstaller {
  private SampleInstaller() {}

  public static void main(String[] args) {
    System.out.println("Tarnwick sample installer: the Java side is running");
    field("java.home", System.getProperty("java.home"));
    field("java.version", System.getProperty("java.version"));
    field("java.vendor", System.getProperty("java.vendor"));
    field("JAVA_HOME", System.getenv("JAVA_HOME"));
    // Set by the launch script from the chosen description's tags.
    field("sample.jvm.desc", System.getProperty("sample.jvm.desc"));
    String descriptionFile = System.getProperty("sample.jvm.file");
    field("sample.jvm.file", descriptionFile);
    field("sample.jvm.file exists",
        String.valueOf(descriptionFile != null && new File(descriptionFile).isFile()));
    // Set from the side files next to the launcher (".sp" and ".ja").
    field("sample.side.file", System.getProperty("sample.side.file"));
    field("sample.java.args", System.getProperty("sample.java.args"));
    field("class path", System.getProperty("java.class.path"));
    field("working directory", System.getProperty("user.dir"));
    field("argument count", String.valueOf(args.length));
    for (int i = 0; i < args.length; i++) {
      // Brackets show leading and trailing blanks.
      field("argument " + (i + 1), "[" + args[i] + "]");
    }
    System.out.println("Tarnwick sample installer: done");
  }

  private static void field(String name, String value) {
    StringBuilder line = new StringBuilder("  ").append(name).append(':');
    for (int pad = name.length(); pad < 24; pad++) {
      line.append(' ');
    }
    System.out.println(line.append(value == null ? "(not set)" : value));
  }
}
