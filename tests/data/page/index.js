// Stand-in for the page in the shell's tests: proves that module scripts load and run.
document.getElementById("status").textContent = "prête";
