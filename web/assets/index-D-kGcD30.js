// Kelvora page: one module that draws the unlock screen, the main view and every dialog, and
// talks to the back end only through window.__KELVORA__.invoke.

export const AUTO_LOCK_MS = 300000;
const LANGUAGE_CODES = ['lt', 'en', 'ru', 'de', 'es', 'fr'];
const SORT_ORDERS = ['newest', 'oldest', 'az', 'za'];
const BULLETS = '••••••••••••';
const NO_VALUE = '—';
const EMPTY_RESULT = '---';
const RELEASE_DATE = '2026-08-04';

// Interface texts. Values are plain text and go into the page unescaped, so none may hold
// markup characters or quotes (French uses the typographic apostrophe).
export const TRANSLATIONS = {
  lt: {
    appName: 'Kelvora',
    subTitle: 'Privatus, šifruotas slaptažodžių seifas',
    openVaultTitle: 'Atidaryti seifą',
    masterPass: 'Pagrindinis slaptažodis',
    unlock: 'Atrakinti',
    createVault: 'Sukurti naują seifą',
    newEntry: 'Naujas įrašas',
    editEntry: 'Redaguoti įrašą',
    allEntries: 'Visi įrašai',
    addCategory: 'Kategorija',
    theme: 'Tema',
    lock: 'Užrakinti',
    aboutBtn: 'Apie',
    searchPlaceholder: 'Ieškoti įrašų (Ctrl+F)...',
    generateBtn: '⚄ Generuoti',
    importBtn: '⇧ Importuoti',
    exportBtn: '⇩ Eksportuoti',
    colTitle: 'PAVADINIMAS',
    colUser: 'VARTOTOJAS',
    colPass: 'SLAPTAŽODIS',
    colUrl: 'URL',
    colDate: 'KEISTA',
    noEntries: 'Nėra įrašų. Pridėkite pirmąjį saugų prisijungimą.',
    genTitle: 'Slaptažodžio generatorius',
    genLength: 'Simbolių ilgis',
    uppercase: 'Didžiosios raidės (A-Z)',
    lowercase: 'Mažosios raidės (a-z)',
    numbers: 'Skaičiai (0-9)',
    symbols: 'Specialūs simboliai (!@#$...)',
    bitPresets: 'Kodavimo stiprumas (Bitai):',
    bitEntropy: 'Entropijos stiprumas',
    selectCharacterClass: 'Pasirinkite bent vieną simbolių grupę.',
    charactersShort: 'simbolių',
    copyBtn: 'Kopijuoti',
    usePassBtn: 'Įterpti slaptažodį',
    closeBtn: 'Uždaryti',
    passPrompt: 'Sukurkite pagrindinį slaptažodį (mažiausiai 14 simbolių):',
    passErr: 'Slaptažodis turi būti bent 14 simbolių.',
    createdSuccess: 'Seifas sėkmingai sukurtas!',
    copyAlert: 'Nukopijuota. Iškarpinė bus išvalyta po 20 s.',
    reauthTitle: 'Patvirtinkite tapatybę',
    exportAuthTitle: 'Patvirtinkite duomenų eksportą',
    confirmDelete: 'Ištrinti',
    confirmAction: 'Patvirtinti',
    cancelBtn: 'Atšaukti',
    keyfileNativePrompt: 'Jei seifui reikia raktinio failo, jį saugiai pasirinksite sistemos lange.',
    plaintextExportWarning:
      'Įspėjimas: eksportas bus įrašytas nešifruotu JSON arba CSV failu. Jame bus visi seifo duomenys, įskaitant slaptažodžius. Saugokite failą ir pašalinkite jį, kai nebereikės. Tęsti?',
    cat_personal: 'Asmeniniai',
    cat_work: 'Darbas',
    cat_banks: 'Bankai',
    cat_finance: 'Finansai',
    editCat: 'Redaguoti kategoriją',
    delCat: 'Ištrinti kategoriją',
    editCatPrompt: 'Naujas kategorijos pavadinimas:',
    sortNewest: 'Naujausi viršuje',
    sortOldest: 'Seniausi viršuje',
    sortAZ: 'Nuo A iki Z',
    sortZA: 'Nuo Z iki A',
    version: 'Versija',
    distribution: 'Platinimo būdas',
    installed: 'Įdiegta',
    portable: 'Nešiojama',
    architecture: 'Architektūra',
    releaseDate: 'Išleidimo data',
    instructionsBtn: '📖 Vartotojo instrukcija',
    securityHealth: 'Saugumo būklė',
    weak: 'Silpni',
    reused: 'Pakartotinai naudojami',
    old: 'Slaptažodžio amžius',
    analyzed: 'Išanalizuota',
    unknownAge: 'Amžius nežinomas',
    allFindings: 'Visi',
    openEntry: 'Atidaryti įrašą',
    noFindings: 'Šio filtro radinių nėra.',
    advancedGenerator: 'Išplėstinis generatorius',
    passphrase: 'Slaptafrazė',
    customSymbols: 'Pasirinktiniai simboliai',
    excludeCharacters: 'Neįtraukti simboliai',
    excludeAmbiguous: 'Neįtraukti panašių simbolių',
    requireClasses: 'Reikalauti kiekvienos grupės',
    avoidRepeats: 'Vengti gretimų pasikartojimų',
    wordCount: 'Žodžių skaičius',
    separator: 'Skirtukas',
    capitalizeWords: 'Žodžiai didžiąja raide',
    numberSuffix: 'Atsitiktinė skaičių galūnė',
    conservativeEntropy: 'konservatyvi apatinė riba',
    recommended: 'Rekomenduojama',
    generatedEntropyOnly:
      'Teorinė entropija taikoma tik nepakeistai generatoriaus sukurtai slaptafrazei.',
  },
  en: {
    appName: 'Kelvora',
    subTitle: 'Private, encrypted password vault',
    openVaultTitle: 'Open Vault',
    masterPass: 'Master Password',
    unlock: 'Unlock',
    createVault: 'Create New Vault',
    newEntry: 'New Entry',
    editEntry: 'Edit Entry',
    allEntries: 'All Entries',
    addCategory: 'Category',
    theme: 'Theme',
    lock: 'Lock',
    aboutBtn: 'About',
    searchPlaceholder: 'Search (Ctrl+F)...',
    generateBtn: '⚄ Generate',
    importBtn: '⇧ Import',
    exportBtn: '⇩ Export',
    colTitle: 'TITLE',
    colUser: 'USERNAME',
    colPass: 'PASSWORD',
    colUrl: 'URL',
    colDate: 'UPDATED',
    noEntries: 'No entries found. Add your first secure login.',
    genTitle: 'Password Generator',
    genLength: 'Character Length',
    uppercase: 'Uppercase letters (A-Z)',
    lowercase: 'Lowercase letters (a-z)',
    numbers: 'Numbers (0-9)',
    symbols: 'Special symbols (!@#$...)',
    bitPresets: 'Encoding Strength (Bits):',
    bitEntropy: 'Entropy Strength',
    selectCharacterClass: 'Select at least one character class.',
    charactersShort: 'chars',
    copyBtn: 'Copy',
    usePassBtn: 'Use Password',
    closeBtn: 'Close',
    passPrompt: 'Create master password (minimum 14 characters):',
    passErr: 'Password must be at least 14 characters long.',
    createdSuccess: 'Vault successfully created!',
    copyAlert: 'Copied. Clipboard will be cleared in 20s.',
    reauthTitle: 'Confirm your identity',
    exportAuthTitle: 'Confirm data export',
    confirmDelete: 'Delete',
    confirmAction: 'Confirm',
    cancelBtn: 'Cancel',
    keyfileNativePrompt:
      'If the vault requires a keyfile, you will select it securely in a system dialog.',
    plaintextExportWarning:
      'Warning: the export will be written as an unencrypted JSON or CSV file. It will contain all vault data, including passwords. Protect the file and delete it when no longer needed. Continue?',
    cat_personal: 'Personal',
    cat_work: 'Work',
    cat_banks: 'Banks',
    cat_finance: 'Finance',
    editCat: 'Edit Category',
    delCat: 'Delete Category',
    editCatPrompt: 'New category name:',
    sortNewest: 'Newest first',
    sortOldest: 'Oldest first',
    sortAZ: 'A to Z',
    sortZA: 'Z to A',
    version: 'Version',
    distribution: 'Distribution',
    installed: 'Installed',
    portable: 'Portable',
    architecture: 'Architecture',
    releaseDate: 'Release Date',
    instructionsBtn: '📖 User Manual',
    securityHealth: 'Security Health',
    weak: 'Weak',
    reused: 'Reused',
    old: 'Password age',
    analyzed: 'Analyzed',
    unknownAge: 'Unknown age',
    allFindings: 'All',
    openEntry: 'Open entry',
    noFindings: 'No findings for this filter.',
    advancedGenerator: 'Advanced Generator',
    passphrase: 'Passphrase',
    customSymbols: 'Custom symbols',
    excludeCharacters: 'Exclude characters',
    excludeAmbiguous: 'Exclude ambiguous characters',
    requireClasses: 'Require every enabled class',
    avoidRepeats: 'Avoid consecutive repeats',
    wordCount: 'Word count',
    separator: 'Separator',
    capitalizeWords: 'Capitalize words',
    numberSuffix: 'Random number suffix',
    conservativeEntropy: 'conservative lower bound',
    recommended: 'Recommended',
    generatedEntropyOnly: 'Theoretical entropy applies only to the unmodified generated passphrase.',
  },
  ru: {
    appName: 'Kelvora',
    subTitle: 'Личное зашифрованное хранилище паролей',
    openVaultTitle: 'Открыть хранилище',
    masterPass: 'Мастер-пароль',
    unlock: 'Разблокировать',
    createVault: 'Создать новое хранилище',
    newEntry: 'Новая запись',
    editEntry: 'Изменить запись',
    allEntries: 'Все записи',
    addCategory: 'Категория',
    theme: 'Тема',
    lock: 'Заблокировать',
    aboutBtn: 'О программе',
    searchPlaceholder: 'Поиск записей (Ctrl+F)...',
    generateBtn: '⚄ Сгенерировать',
    importBtn: '⇧ Импорт',
    exportBtn: '⇩ Экспорт',
    colTitle: 'НАЗВАНИЕ',
    colUser: 'ПОЛЬЗОВАТЕЛЬ',
    colPass: 'ПАРОЛЬ',
    colUrl: 'АДРЕС',
    colDate: 'ИЗМЕНЕНО',
    noEntries: 'Записей нет. Добавьте свой первый защищённый вход.',
    genTitle: 'Генератор паролей',
    genLength: 'Длина в символах',
    uppercase: 'Заглавные буквы (A-Z)',
    lowercase: 'Строчные буквы (a-z)',
    numbers: 'Цифры (0-9)',
    symbols: 'Спецсимволы (!@#$...)',
    bitPresets: 'Стойкость (в битах):',
    bitEntropy: 'Энтропия',
    selectCharacterClass: 'Выберите хотя бы одну группу символов.',
    charactersShort: 'симв.',
    copyBtn: 'Копировать',
    usePassBtn: 'Вставить пароль',
    closeBtn: 'Закрыть',
    passPrompt: 'Придумайте мастер-пароль (не менее 14 символов):',
    passErr: 'Пароль должен содержать не менее 14 символов.',
    createdSuccess: 'Хранилище успешно создано!',
    copyAlert: 'Скопировано. Буфер обмена будет очищен через 20 с.',
    reauthTitle: 'Подтвердите свою личность',
    exportAuthTitle: 'Подтвердите экспорт данных',
    confirmDelete: 'Удалить',
    confirmAction: 'Подтвердить',
    cancelBtn: 'Отмена',
    keyfileNativePrompt:
      'Если хранилищу нужен ключевой файл, вы безопасно выберете его в системном окне.',
    plaintextExportWarning:
      'Внимание: экспорт будет записан в незашифрованный файл JSON или CSV. В нём окажутся все данные хранилища, включая пароли. Берегите этот файл и удалите его, когда он станет не нужен. Продолжить?',
    cat_personal: 'Личные',
    cat_work: 'Работа',
    cat_banks: 'Банки',
    cat_finance: 'Финансы',
    editCat: 'Изменить категорию',
    delCat: 'Удалить категорию',
    editCatPrompt: 'Новое название категории:',
    sortNewest: 'Сначала новые',
    sortOldest: 'Сначала старые',
    sortAZ: 'От А до Я',
    sortZA: 'От Я до А',
    version: 'Версия',
    distribution: 'Способ установки',
    installed: 'Установленная',
    portable: 'Портативная',
    architecture: 'Архитектура',
    releaseDate: 'Дата выпуска',
    instructionsBtn: '📖 Руководство пользователя',
    securityHealth: 'Состояние безопасности',
    weak: 'Слабые',
    reused: 'Повторяющиеся',
    old: 'Возраст пароля',
    analyzed: 'Проверено',
    unknownAge: 'Возраст неизвестен',
    allFindings: 'Все',
    openEntry: 'Открыть запись',
    noFindings: 'По этому фильтру ничего не найдено.',
    advancedGenerator: 'Расширенный генератор',
    passphrase: 'Парольная фраза',
    customSymbols: 'Свои символы',
    excludeCharacters: 'Исключить символы',
    excludeAmbiguous: 'Исключить похожие символы',
    requireClasses: 'Требовать каждую выбранную группу',
    avoidRepeats: 'Избегать повторов подряд',
    wordCount: 'Количество слов',
    separator: 'Разделитель',
    capitalizeWords: 'Слова с заглавной буквы',
    numberSuffix: 'Случайное число в конце',
    conservativeEntropy: 'осторожная нижняя оценка',
    recommended: 'Рекомендуется',
    generatedEntropyOnly:
      'Теоретическая энтропия относится только к неизменённой фразе, созданной генератором.',
  },
  de: {
    appName: 'Kelvora',
    subTitle: 'Privater, verschlüsselter Passworttresor',
    openVaultTitle: 'Tresor öffnen',
    masterPass: 'Master-Passwort',
    unlock: 'Entsperren',
    createVault: 'Neuen Tresor erstellen',
    newEntry: 'Neuer Eintrag',
    editEntry: 'Eintrag bearbeiten',
    allEntries: 'Alle Einträge',
    addCategory: 'Kategorie',
    theme: 'Design',
    lock: 'Sperren',
    aboutBtn: 'Info',
    searchPlaceholder: 'Einträge suchen (Strg+F)...',
    generateBtn: '⚄ Generieren',
    importBtn: '⇧ Importieren',
    exportBtn: '⇩ Exportieren',
    colTitle: 'TITEL',
    colUser: 'BENUTZERNAME',
    colPass: 'PASSWORT',
    colUrl: 'ADRESSE',
    colDate: 'GEÄNDERT',
    noEntries: 'Keine Einträge vorhanden. Fügen Sie Ihre erste sichere Anmeldung hinzu.',
    genTitle: 'Passwortgenerator',
    genLength: 'Anzahl der Zeichen',
    uppercase: 'Großbuchstaben (A-Z)',
    lowercase: 'Kleinbuchstaben (a-z)',
    numbers: 'Ziffern (0-9)',
    symbols: 'Sonderzeichen (!@#$...)',
    bitPresets: 'Stärke (Bit):',
    bitEntropy: 'Entropie',
    selectCharacterClass: 'Wählen Sie mindestens eine Zeichengruppe.',
    charactersShort: 'Zeichen',
    copyBtn: 'Kopieren',
    usePassBtn: 'Passwort übernehmen',
    closeBtn: 'Schließen',
    passPrompt: 'Master-Passwort festlegen (mindestens 14 Zeichen):',
    passErr: 'Das Passwort muss mindestens 14 Zeichen lang sein.',
    createdSuccess: 'Tresor erfolgreich erstellt!',
    copyAlert: 'Kopiert. Die Zwischenablage wird in 20 s geleert.',
    reauthTitle: 'Bestätigen Sie Ihre Identität',
    exportAuthTitle: 'Datenexport bestätigen',
    confirmDelete: 'Löschen',
    confirmAction: 'Bestätigen',
    cancelBtn: 'Abbrechen',
    keyfileNativePrompt:
      'Falls der Tresor eine Schlüsseldatei benötigt, wählen Sie sie sicher in einem Systemdialog aus.',
    plaintextExportWarning:
      'Warnung: Der Export wird als unverschlüsselte JSON- oder CSV-Datei geschrieben. Sie enthält alle Daten des Tresors, auch die Passwörter. Schützen Sie die Datei und löschen Sie sie, sobald Sie sie nicht mehr brauchen. Fortfahren?',
    cat_personal: 'Persönlich',
    cat_work: 'Arbeit',
    cat_banks: 'Banken',
    cat_finance: 'Finanzen',
    editCat: 'Kategorie bearbeiten',
    delCat: 'Kategorie löschen',
    editCatPrompt: 'Neuer Name der Kategorie:',
    sortNewest: 'Neueste zuerst',
    sortOldest: 'Älteste zuerst',
    sortAZ: 'Von A bis Z',
    sortZA: 'Von Z bis A',
    version: 'Version',
    distribution: 'Verteilungsart',
    installed: 'Installiert',
    portable: 'Portabel',
    architecture: 'Architektur',
    releaseDate: 'Veröffentlichungsdatum',
    instructionsBtn: '📖 Benutzerhandbuch',
    securityHealth: 'Sicherheitsstatus',
    weak: 'Schwach',
    reused: 'Mehrfach verwendet',
    old: 'Passwortalter',
    analyzed: 'Geprüft',
    unknownAge: 'Alter unbekannt',
    allFindings: 'Alle',
    openEntry: 'Eintrag öffnen',
    noFindings: 'Keine Befunde für diesen Filter.',
    advancedGenerator: 'Erweiterter Generator',
    passphrase: 'Passphrase',
    customSymbols: 'Eigene Sonderzeichen',
    excludeCharacters: 'Zeichen ausschließen',
    excludeAmbiguous: 'Verwechselbare Zeichen ausschließen',
    requireClasses: 'Jede gewählte Gruppe verlangen',
    avoidRepeats: 'Direkte Wiederholungen vermeiden',
    wordCount: 'Anzahl der Wörter',
    separator: 'Trennzeichen',
    capitalizeWords: 'Wörter großschreiben',
    numberSuffix: 'Zufällige Zahl am Ende',
    conservativeEntropy: 'vorsichtige Untergrenze',
    recommended: 'Empfohlen',
    generatedEntropyOnly:
      'Die theoretische Entropie gilt nur für die unveränderte, vom Generator erzeugte Passphrase.',
  },
  es: {
    appName: 'Kelvora',
    subTitle: 'Bóveda de contraseñas privada y cifrada',
    openVaultTitle: 'Abrir bóveda',
    masterPass: 'Contraseña maestra',
    unlock: 'Desbloquear',
    createVault: 'Crear bóveda nueva',
    newEntry: 'Nueva entrada',
    editEntry: 'Editar entrada',
    allEntries: 'Todas las entradas',
    addCategory: 'Categoría',
    theme: 'Tema',
    lock: 'Bloquear',
    aboutBtn: 'Acerca de',
    searchPlaceholder: 'Buscar entradas (Ctrl+F)...',
    generateBtn: '⚄ Generar',
    importBtn: '⇧ Importar',
    exportBtn: '⇩ Exportar',
    colTitle: 'TÍTULO',
    colUser: 'USUARIO',
    colPass: 'CONTRASEÑA',
    colUrl: 'DIRECCIÓN',
    colDate: 'MODIFICADO',
    noEntries: 'No hay entradas. Añada su primer inicio de sesión seguro.',
    genTitle: 'Generador de contraseñas',
    genLength: 'Longitud en caracteres',
    uppercase: 'Letras mayúsculas (A-Z)',
    lowercase: 'Letras minúsculas (a-z)',
    numbers: 'Números (0-9)',
    symbols: 'Símbolos especiales (!@#$...)',
    bitPresets: 'Nivel de seguridad (bits):',
    bitEntropy: 'Entropía',
    selectCharacterClass: 'Seleccione al menos un grupo de caracteres.',
    charactersShort: 'caract.',
    copyBtn: 'Copiar',
    usePassBtn: 'Usar contraseña',
    closeBtn: 'Cerrar',
    passPrompt: 'Cree la contraseña maestra (mínimo 14 caracteres):',
    passErr: 'La contraseña debe tener al menos 14 caracteres.',
    createdSuccess: '¡Bóveda creada correctamente!',
    copyAlert: 'Copiado. El portapapeles se vaciará dentro de 20 s.',
    reauthTitle: 'Confirme su identidad',
    exportAuthTitle: 'Confirme la exportación de datos',
    confirmDelete: 'Eliminar',
    confirmAction: 'Confirmar',
    cancelBtn: 'Cancelar',
    keyfileNativePrompt:
      'Si la bóveda necesita un archivo de clave, lo elegirá de forma segura en una ventana del sistema.',
    plaintextExportWarning:
      'Advertencia: la exportación se guardará en un archivo JSON o CSV sin cifrar. Contendrá todos los datos de la bóveda, incluidas las contraseñas. Proteja el archivo y elimínelo cuando ya no lo necesite. ¿Desea continuar?',
    cat_personal: 'Personal',
    cat_work: 'Trabajo',
    cat_banks: 'Bancos',
    cat_finance: 'Finanzas',
    editCat: 'Editar categoría',
    delCat: 'Eliminar categoría',
    editCatPrompt: 'Nuevo nombre de la categoría:',
    sortNewest: 'Más recientes primero',
    sortOldest: 'Más antiguas primero',
    sortAZ: 'De la A a la Z',
    sortZA: 'De la Z a la A',
    version: 'Versión',
    distribution: 'Distribución',
    installed: 'Instalada',
    portable: 'Portátil',
    architecture: 'Arquitectura',
    releaseDate: 'Fecha de publicación',
    instructionsBtn: '📖 Manual de usuario',
    securityHealth: 'Estado de seguridad',
    weak: 'Débiles',
    reused: 'Reutilizadas',
    old: 'Antigüedad de la contraseña',
    analyzed: 'Analizadas',
    unknownAge: 'Antigüedad desconocida',
    allFindings: 'Todos',
    openEntry: 'Abrir entrada',
    noFindings: 'No hay hallazgos para este filtro.',
    advancedGenerator: 'Generador avanzado',
    passphrase: 'Frase de contraseña',
    customSymbols: 'Símbolos propios',
    excludeCharacters: 'Excluir caracteres',
    excludeAmbiguous: 'Excluir caracteres parecidos',
    requireClasses: 'Exigir cada grupo activado',
    avoidRepeats: 'Evitar repeticiones seguidas',
    wordCount: 'Número de palabras',
    separator: 'Separador',
    capitalizeWords: 'Palabras con mayúscula inicial',
    numberSuffix: 'Número aleatorio al final',
    conservativeEntropy: 'cota inferior prudente',
    recommended: 'Recomendado',
    generatedEntropyOnly:
      'La entropía teórica solo vale para la frase generada sin modificaciones.',
  },
  fr: {
    appName: 'Kelvora',
    subTitle: 'Coffre-fort de mots de passe privé et chiffré',
    openVaultTitle: 'Ouvrir le coffre',
    masterPass: 'Mot de passe maître',
    unlock: 'Déverrouiller',
    createVault: 'Créer un nouveau coffre',
    newEntry: 'Nouvelle entrée',
    editEntry: 'Modifier l’entrée',
    allEntries: 'Toutes les entrées',
    addCategory: 'Catégorie',
    theme: 'Thème',
    lock: 'Verrouiller',
    aboutBtn: 'À propos',
    searchPlaceholder: 'Rechercher (Ctrl+F)...',
    generateBtn: '⚄ Générer',
    importBtn: '⇧ Importer',
    exportBtn: '⇩ Exporter',
    colTitle: 'TITRE',
    colUser: 'IDENTIFIANT',
    colPass: 'MOT DE PASSE',
    colUrl: 'ADRESSE',
    colDate: 'MODIFIÉ',
    noEntries: 'Aucune entrée. Ajoutez votre premier identifiant sécurisé.',
    genTitle: 'Générateur de mots de passe',
    genLength: 'Nombre de caractères',
    uppercase: 'Lettres majuscules (A-Z)',
    lowercase: 'Lettres minuscules (a-z)',
    numbers: 'Chiffres (0-9)',
    symbols: 'Caractères spéciaux (!@#$...)',
    bitPresets: 'Niveau de robustesse (bits) :',
    bitEntropy: 'Entropie',
    selectCharacterClass: 'Choisissez au moins un groupe de caractères.',
    charactersShort: 'caract.',
    copyBtn: 'Copier',
    usePassBtn: 'Utiliser le mot de passe',
    closeBtn: 'Fermer',
    passPrompt: 'Créez le mot de passe maître (14 caractères minimum) :',
    passErr: 'Le mot de passe doit comporter au moins 14 caractères.',
    createdSuccess: 'Coffre créé avec succès !',
    copyAlert: 'Copié. Le presse-papiers sera vidé dans 20 s.',
    reauthTitle: 'Confirmez votre identité',
    exportAuthTitle: 'Confirmez l’exportation des données',
    confirmDelete: 'Supprimer',
    confirmAction: 'Confirmer',
    cancelBtn: 'Annuler',
    keyfileNativePrompt:
      'Si le coffre exige un fichier clé, vous le choisirez en toute sécurité dans une fenêtre du système.',
    plaintextExportWarning:
      'Attention : l’export sera écrit dans un fichier JSON ou CSV non chiffré. Il contiendra toutes les données du coffre, mots de passe compris. Protégez ce fichier et supprimez-le dès qu’il ne sert plus. Continuer ?',
    cat_personal: 'Personnel',
    cat_work: 'Travail',
    cat_banks: 'Banques',
    cat_finance: 'Finance',
    editCat: 'Modifier la catégorie',
    delCat: 'Supprimer la catégorie',
    editCatPrompt: 'Nouveau nom de la catégorie :',
    sortNewest: 'Plus récentes d’abord',
    sortOldest: 'Plus anciennes d’abord',
    sortAZ: 'De A à Z',
    sortZA: 'De Z à A',
    version: 'Version',
    distribution: 'Mode de distribution',
    installed: 'Installée',
    portable: 'Portable',
    architecture: 'Architecture',
    releaseDate: 'Date de sortie',
    instructionsBtn: '📖 Manuel d’utilisation',
    securityHealth: 'État de la sécurité',
    weak: 'Faibles',
    reused: 'Réutilisés',
    old: 'Âge du mot de passe',
    analyzed: 'Analysés',
    unknownAge: 'Âge inconnu',
    allFindings: 'Tous',
    openEntry: 'Ouvrir l’entrée',
    noFindings: 'Aucun résultat pour ce filtre.',
    advancedGenerator: 'Générateur avancé',
    passphrase: 'Phrase secrète',
    customSymbols: 'Symboles personnalisés',
    excludeCharacters: 'Caractères à exclure',
    excludeAmbiguous: 'Exclure les caractères ambigus',
    requireClasses: 'Exiger chaque groupe activé',
    avoidRepeats: 'Éviter les répétitions consécutives',
    wordCount: 'Nombre de mots',
    separator: 'Séparateur',
    capitalizeWords: 'Majuscule à chaque mot',
    numberSuffix: 'Nombre aléatoire à la fin',
    conservativeEntropy: 'borne inférieure prudente',
    recommended: 'Recommandé',
    generatedEntropyOnly:
      'L’entropie théorique ne vaut que pour la phrase générée, sans modification.',
  },
};

// The user manual, one fixed fragment per language (section headings in the primary colour).
const MANUAL_HEADING = '<h4 style="color:var(--primary); margin-bottom:-6px">';
function manual_fragment(intro, sections) {
  return (
    `<p>${intro}</p>` +
    sections.map(([heading, text]) => `${MANUAL_HEADING}${heading}</h4><p>${text}</p>`).join('')
  );
}

const MANUALS = {
  lt: manual_fragment(
    '<b>„Kelvora“</b> – privatus, šifruotas slaptažodžių seifas. Visi duomenys saugomi tik šiame kompiuteryje ir užšifruojami AES-256-GCM.',
    [
      [
        '1. Seifo sukūrimas / Atrakinimas',
        'Atidarykite esamą .kvl failą įvedę pagrindinį slaptažodį arba sukurkite naują seifą. Naujo seifo pagrindinis slaptažodis turi būti bent 14 simbolių.',
      ],
      [
        '2. Kategorijų valdymas',
        'Mygtukas „＋ Kategorija“ sukuria naują grupę. Spustelėję kategoriją dešiniuoju pelės klavišu, ją pervadinsite arba ištrinsite; trinant reikia pagrindinio slaptažodžio.',
      ],
      [
        '3. Įrašai ir Slaptažodžių Generatorius',
        'Naują įrašą pridėsite spaudę Ctrl + N arba mygtuką „Naujas įrašas“. Redaktoriaus mygtukas „⚄ Generuoti“ sukuria stiprų slaptažodį ir jį įterpia. Ištrinant įrašą prašoma pagrindinio slaptažodžio.',
      ],
      [
        '4. Paieška, Rūšiavimas ir Klavišai',
        'Ctrl + F pradeda paiešką. Viršutinėje juostoje įrašus surūšiuosite nuo A iki Z, naujausius viršuje ir kitaip.',
      ],
      [
        '5. Saugumas',
        'Po 5 minučių be veiklos seifas užsirakina pats. Kiekvienas išsaugojimas sukuria atsarginę kopiją „.kvl.bak“.',
      ],
    ],
  ),
  en: manual_fragment(
    '<b>“Kelvora”</b> is a private, encrypted password vault. All data stays on this computer and is encrypted with AES-256-GCM.',
    [
      [
        '1. Vault Creation / Unlocking',
        'Open an existing .kvl file with your master password, or create a new vault. A new vault needs a master password of at least 14 characters.',
      ],
      [
        '2. Category Management',
        'The “＋ Category” button creates a new group. Right-click a category to rename or delete it; deleting asks for the master password.',
      ],
      [
        '3. Entries &amp; Password Generator',
        'Press Ctrl + N or the “New Entry” button to add an entry. The editor’s “⚄ Generate” button creates a strong password and inserts it. Deleting an entry asks for the master password.',
      ],
      [
        '4. Search, Sorting &amp; Shortcuts',
        'Ctrl + F starts the search. The top bar sorts the entries: A-Z, newest first and so on.',
      ],
      [
        '5. Security &amp; Backups',
        'The vault locks itself after 5 minutes without activity. Every save also writes the backup “.kvl.bak”.',
      ],
    ],
  ),
  ru: manual_fragment(
    '<b>«Kelvora»</b> – личное зашифрованное хранилище паролей. Все данные хранятся только на этом компьютере и шифруются алгоритмом AES-256-GCM.',
    [
      [
        '1. Создание и разблокировка хранилища',
        'Откройте существующий файл .kvl, введя мастер-пароль, или создайте новое хранилище. Мастер-пароль нового хранилища должен содержать не менее 14 символов.',
      ],
      [
        '2. Управление категориями',
        'Кнопка «＋ Категория» создаёт новую группу. Щёлкните категорию правой кнопкой мыши, чтобы переименовать или удалить её; для удаления нужен мастер-пароль.',
      ],
      [
        '3. Записи и генератор паролей',
        'Новая запись добавляется сочетанием Ctrl + N или кнопкой «Новая запись». Кнопка редактора «⚄ Сгенерировать» создаёт надёжный пароль и вставляет его. При удалении записи запрашивается мастер-пароль.',
      ],
      [
        '4. Поиск, сортировка и клавиши',
        'Ctrl + F начинает поиск. На верхней панели записи сортируются: от А до Я, сначала новые и так далее.',
      ],
      [
        '5. Безопасность и резервные копии',
        'После 5 минут бездействия хранилище блокируется само. При каждом сохранении создаётся резервная копия «.kvl.bak».',
      ],
    ],
  ),
  de: manual_fragment(
    '<b>„Kelvora“</b> ist ein privater, verschlüsselter Passworttresor. Alle Daten bleiben auf diesem Computer und werden mit AES-256-GCM verschlüsselt.',
    [
      [
        '1. Tresor erstellen / entsperren',
        'Öffnen Sie eine vorhandene .kvl-Datei mit Ihrem Master-Passwort oder erstellen Sie einen neuen Tresor. Ein neuer Tresor braucht ein Master-Passwort mit mindestens 14 Zeichen.',
      ],
      [
        '2. Kategorien verwalten',
        'Die Schaltfläche „＋ Kategorie“ legt eine neue Gruppe an. Mit einem Rechtsklick auf eine Kategorie benennen Sie sie um oder löschen sie; zum Löschen ist das Master-Passwort nötig.',
      ],
      [
        '3. Einträge und Passwortgenerator',
        'Mit Strg + N oder der Schaltfläche „Neuer Eintrag“ fügen Sie einen Eintrag hinzu. Die Schaltfläche „⚄ Generieren“ im Editor erzeugt ein starkes Passwort und fügt es ein. Beim Löschen eines Eintrags wird das Master-Passwort abgefragt.',
      ],
      [
        '4. Suche, Sortierung und Tastenkürzel',
        'Strg + F startet die Suche. In der oberen Leiste sortieren Sie die Einträge: von A bis Z, neueste zuerst und so weiter.',
      ],
      [
        '5. Sicherheit und Sicherungen',
        'Nach 5 Minuten ohne Aktivität sperrt sich der Tresor selbst. Jedes Speichern legt zusätzlich die Sicherung „.kvl.bak“ an.',
      ],
    ],
  ),
  es: manual_fragment(
    '<b>«Kelvora»</b> es una bóveda de contraseñas privada y cifrada. Todos los datos se quedan en este equipo y se cifran con AES-256-GCM.',
    [
      [
        '1. Crear o desbloquear la bóveda',
        'Abra un archivo .kvl existente con su contraseña maestra o cree una bóveda nueva. Una bóveda nueva necesita una contraseña maestra de al menos 14 caracteres.',
      ],
      [
        '2. Gestión de categorías',
        'El botón «＋ Categoría» crea un grupo nuevo. Haga clic derecho en una categoría para cambiarle el nombre o eliminarla; para eliminarla se pide la contraseña maestra.',
      ],
      [
        '3. Entradas y generador de contraseñas',
        'Pulse Ctrl + N o el botón «Nueva entrada» para añadir una entrada. El botón «⚄ Generar» del editor crea una contraseña robusta y la inserta. Al eliminar una entrada se pide la contraseña maestra.',
      ],
      [
        '4. Búsqueda, orden y atajos',
        'Ctrl + F inicia la búsqueda. La barra superior ordena las entradas: de la A a la Z, las más recientes primero, etc.',
      ],
      [
        '5. Seguridad y copias de seguridad',
        'La bóveda se bloquea sola tras 5 minutos sin actividad. Cada vez que se guarda se crea también la copia de seguridad «.kvl.bak».',
      ],
    ],
  ),
  fr: manual_fragment(
    '<b>« Kelvora »</b> est un coffre-fort de mots de passe privé et chiffré. Toutes les données restent sur cet ordinateur et sont chiffrées avec AES-256-GCM.',
    [
      [
        '1. Création / déverrouillage du coffre',
        'Ouvrez un fichier .kvl existant avec votre mot de passe maître ou créez un nouveau coffre. Un nouveau coffre exige un mot de passe maître d’au moins 14 caractères.',
      ],
      [
        '2. Gestion des catégories',
        'Le bouton « ＋ Catégorie » crée un nouveau groupe. Un clic droit sur une catégorie permet de la renommer ou de la supprimer ; la suppression demande le mot de passe maître.',
      ],
      [
        '3. Entrées et générateur de mots de passe',
        'Appuyez sur Ctrl + N ou sur le bouton « Nouvelle entrée » pour ajouter une entrée. Le bouton « ⚄ Générer » de l’éditeur crée un mot de passe robuste et l’insère. La suppression d’une entrée demande le mot de passe maître.',
      ],
      [
        '4. Recherche, tri et raccourcis',
        'Ctrl + F lance la recherche. La barre du haut trie les entrées : de A à Z, les plus récentes d’abord, etc.',
      ],
      [
        '5. Sécurité et sauvegardes',
        'Le coffre se verrouille tout seul après 5 minutes sans activité. Chaque enregistrement crée aussi la sauvegarde « .kvl.bak ».',
      ],
    ],
  ),
};

export function manual_html(code) {
  return Object.prototype.hasOwnProperty.call(MANUALS, code) ? MANUALS[code] : MANUALS.lt;
}

// ---------------------------------------------------------------------------------------------
// Page state

let vaultView = null;
let selectedCategory = 'all';
let viewGeneration = 0;
let buildInfo = null;
let uiLanguage = read_stored_language();
let sortOrder = read_stored_sort();
let autoLockTimer = null;
// Date.now() of the last mouse or key activity while a vault is open; 0 while locked.
let lastActivityAt = 0;
let categoryMenu = null;

function read_storage(key) {
  try {
    return window.localStorage.getItem(key);
  } catch {
    return null;
  }
}

function write_storage(key, value) {
  try {
    window.localStorage.setItem(key, value);
  } catch {
    // Storage may be unavailable; the choice then lasts for this page only.
  }
}

function read_stored_language() {
  const stored = read_storage('kelvora_lang');
  return LANGUAGE_CODES.includes(stored) ? stored : 'lt';
}

function read_stored_sort() {
  const stored = read_storage('kelvora_sort');
  return stored === null ? 'newest' : stored;
}

// ---------------------------------------------------------------------------------------------
// Small helpers

export function invoke_command(command, args) {
  try {
    return Promise.resolve(window.__KELVORA__.invoke(command, args ?? {}));
  } catch (error) {
    return Promise.reject(error instanceof Error ? error.message : String(error));
  }
}

export function query_one(selector, root) {
  return (root ?? document).querySelector(selector);
}

export function translate(key) {
  const table = Object.prototype.hasOwnProperty.call(TRANSLATIONS, uiLanguage)
    ? TRANSLATIONS[uiLanguage]
    : TRANSLATIONS.lt;
  return Object.prototype.hasOwnProperty.call(table, key) ? table[key] : key;
}
const t = translate;

const HTML_ESCAPES = { '&': '&amp;', '<': '&lt;', '>': '&gt;', "'": '&#39;', '"': '&quot;' };

export function escape_html(value) {
  return String(value ?? '').replace(/[&<>'"]/g, (c) => HTML_ESCAPES[c]);
}

// Trimming with the Unicode White_Space set, as the back end trims.
const WHITE_SPACE = '\\t\\n\\v\\f\\r \\u0085\\u00a0\\u1680\\u2000-\\u200a\\u2028\\u2029\\u202f\\u205f\\u3000';
const TRIM_PATTERN = new RegExp(`^[${WHITE_SPACE}]+|[${WHITE_SPACE}]+$`, 'g');

export function trim_white_space(text) {
  return String(text ?? '').replace(TRIM_PATTERN, '');
}

function product_display_name() {
  if (buildInfo && typeof buildInfo.productName === 'string' && buildInfo.productName !== '') {
    return buildInfo.productName;
  }
  return t('appName');
}

function error_text(error) {
  return typeof error === 'string' ? error : String(error);
}

// ---------------------------------------------------------------------------------------------
// Messages and questions. Each blocks the script; afterwards the idle rule is checked again,
// since the time a dialog stood open counts as inactivity even where timers were held back.

function idle_time_expired() {
  return vaultView !== null && lastActivityAt !== 0 && Date.now() - lastActivityAt >= AUTO_LOCK_MS;
}

// True when the vault was locked because the dialog outlasted the idle limit.
function locked_after_script_dialog() {
  if (idle_time_expired()) {
    lock_now();
    return true;
  }
  return false;
}

function show_message(text) {
  window.alert(text);
  locked_after_script_dialog();
}

function ask_yes_no(text) {
  const yes = window.confirm(text);
  if (locked_after_script_dialog()) return false;
  return yes;
}

function ask_text(text, preset) {
  const answer = preset === undefined ? window.prompt(text) : window.prompt(text, preset);
  if (locked_after_script_dialog()) return null;
  return answer;
}

export function show_error(error) {
  show_message(error_text(error));
}

// ---------------------------------------------------------------------------------------------
// Vault view and stale replies

function apply_vault_view(view, generation) {
  if (vaultView === null || generation !== viewGeneration) return false;
  vaultView = view;
  render_main_view();
  return true;
}

// ---------------------------------------------------------------------------------------------
// Idle auto-lock

function clear_auto_lock_timer() {
  if (autoLockTimer !== null) {
    clearTimeout(autoLockTimer);
    autoLockTimer = null;
  }
}

function restart_auto_lock_timer() {
  clear_auto_lock_timer();
  if (vaultView === null) return;
  lastActivityAt = Date.now();
  autoLockTimer = setTimeout(on_auto_lock_timer, AUTO_LOCK_MS);
}

function on_auto_lock_timer() {
  autoLockTimer = null;
  if (vaultView === null) return;
  const idle = Date.now() - lastActivityAt;
  if (idle >= AUTO_LOCK_MS) {
    lock_now();
  } else {
    autoLockTimer = setTimeout(on_auto_lock_timer, AUTO_LOCK_MS - idle);
  }
}

function on_user_activity() {
  // Activity after the limit has passed (timers held back by a dialog or a suspended
  // machine) locks instead of extending the session.
  if (idle_time_expired()) {
    lock_now();
    return;
  }
  restart_auto_lock_timer();
}

function lock_now() {
  // The page forgets and wipes the vault first, so nothing stays shown while the back end locks.
  show_auth_screen();
  invoke_command('lock_vault').catch(show_error);
}

function wipe_secrets_from_page() {
  for (const element of document.querySelectorAll('.secret-value')) element.textContent = '';
  for (const dialog of Array.from(document.querySelectorAll('dialog'))) {
    dialog.returnValue = '';
    for (const field of dialog.querySelectorAll('input, textarea')) field.value = '';
    for (const result of dialog.querySelectorAll('#genRes, #extGenResult')) result.textContent = '';
    if (dialog.open) dialog.close();
    dialog.remove();
  }
  remove_category_menu();
}

// ---------------------------------------------------------------------------------------------
// Language

function language_select_html() {
  const options = [
    ['lt', '🇱🇹 Lietuvių'],
    ['en', '🇬🇧 English'],
    ['ru', '🇷🇺 Русский'],
    ['de', '🇩🇪 Deutsch'],
    ['es', '🇪🇸 Español'],
    ['fr', '🇫🇷 Français'],
  ]
    .map(
      ([code, label]) =>
        `<option value="${code}"${code === uiLanguage ? ' selected' : ''}>${label}</option>`,
    )
    .join('');
  return (
    '<select id="langSelect" class="lang-selector" style="margin-bottom:10px; padding:4px 8px; ' +
    'border-radius:6px; background:var(--bg-card); color:inherit; border:1px solid var(--border)">' +
    `${options}</select>`
  );
}

function set_language(code) {
  uiLanguage = LANGUAGE_CODES.includes(code) ? code : 'lt';
  write_storage('kelvora_lang', uiLanguage);
  if (vaultView !== null) render_main_view();
  else show_auth_screen();
}

function bind_language_select() {
  const select = query_one('#langSelect');
  if (select) select.addEventListener('change', () => set_language(select.value));
}

// ---------------------------------------------------------------------------------------------
// Page dialogs

function create_dialog(className, style, html) {
  const dialog = document.createElement('dialog');
  dialog.className = className;
  if (style) dialog.setAttribute('style', style);
  dialog.innerHTML = html;
  return dialog;
}

// ---------------------------------------------------------------------------------------------
// Unlock and create screen

function show_auth_screen() {
  clear_auto_lock_timer();
  wipe_secrets_from_page();
  viewGeneration += 1;
  vaultView = null;
  lastActivityAt = 0;
  renderToken += 1;
  stop_row_observer();
  const app = query_one('#app');
  app.innerHTML = `<section class="auth">
  <div class="brand"><div>◈</div><h1>${escape_html(product_display_name())}</h1><p>${t('subTitle')}</p></div>
  <div class="card">
    ${language_select_html()}
    <h2>${t('openVaultTitle')}</h2>
    <label>${t('masterPass')}<input id="master" type="password" autocomplete="current-password"></label>
    <small>${t('keyfileNativePrompt')}</small>
    <button id="unlock" type="button">${t('unlock')}</button>
    <hr>
    <button id="new" type="button" class="secondary">${t('createVault')}</button>
  </div>
  <div style="font-size:0.75rem; color:var(--fg-muted); margin-top:15px; opacity:0.8; display:flex; gap:10px">
    <button id="authAboutBtn" type="button" style="padding:2px 8px; font-size:0.75rem; background:transparent; border:1px solid var(--border)">ℹ ${t('aboutBtn')}</button>
  </div>
</section>`;
  bind_language_select();
  query_one('#unlock').addEventListener('click', unlock_from_auth_screen);
  query_one('#new').addEventListener('click', create_vault_from_prompt);
  query_one('#authAboutBtn').addEventListener('click', show_about_dialog);
}

function open_vault_view(view) {
  vaultView = view;
  restart_auto_lock_timer();
  render_main_view();
}

async function unlock_from_auth_screen() {
  const field = query_one('#master');
  const password = field ? field.value : '';
  let view;
  try {
    view = await invoke_command('unlock_vault', { password });
  } catch (error) {
    show_error(error);
    return;
  }
  open_vault_view(view);
}

// The new master password, asked in a page dialog with a masked field; null when cancelled.
function ask_new_master_password() {
  return new Promise((resolve) => {
    const dialog = create_dialog(
      'modal',
      '',
      `<form method="dialog" id="newVaultForm">
  <label>${t('passPrompt')}<input id="newVaultPassword" type="password" autocomplete="new-password"></label>
  <div class="actions">
    <button type="button" id="newVaultCancel" class="secondary">${t('cancelBtn')}</button>
    <button type="submit" id="newVaultConfirm" class="primary" value="confirm">${t('confirmAction')}</button>
  </div>
</form>`,
    );
    const field = query_one('#newVaultPassword', dialog);
    query_one('#newVaultCancel', dialog).addEventListener('click', () => dialog.close());
    dialog.addEventListener('close', () => {
      const answer = dialog.returnValue === 'confirm' ? field.value : null;
      field.value = '';
      dialog.remove();
      resolve(answer);
    });
    document.body.append(dialog);
    dialog.showModal();
    field.focus();
  });
}

async function create_vault_from_prompt() {
  const password = await ask_new_master_password();
  if (password === null) return;
  if (password.length < 14) {
    show_message(t('passErr'));
    return;
  }
  let view;
  try {
    view = await invoke_command('create_vault', { password, requireKeyfile: false });
  } catch (error) {
    show_error(error);
    return;
  }
  open_vault_view(view);
  show_message(t('createdSuccess'));
}

// ---------------------------------------------------------------------------------------------
// Main view

const CATEGORY_ALIASES = {
  asmeniniai: 'cat_personal',
  personal: 'cat_personal',
  darbas: 'cat_work',
  work: 'cat_work',
  bankai: 'cat_banks',
  banks: 'cat_banks',
  finansai: 'cat_finance',
  finance: 'cat_finance',
};

export function category_display_name(category) {
  if (!category) return '';
  const name = String(category.name ?? '');
  const normal = trim_white_space(name.toLowerCase());
  return Object.prototype.hasOwnProperty.call(CATEGORY_ALIASES, normal)
    ? t(CATEGORY_ALIASES[normal])
    : name;
}

const collator = new Intl.Collator();
const FIRST_ROWS = 100;
const ROW_SLICE = 200;
let renderToken = 0;
let rowObserver = null;

function time_of(entry) {
  return new Date(entry.updatedAt).getTime();
}

// The entries of `entries` shown for a category choice ("all" or an id), a search text and a
// sort order; a stable sort, so entries that compare equal keep the vault's order.
export function select_shown_entries(entries, categoryChoice, searchText, order) {
  const needle = String(searchText ?? '').toLowerCase();
  const shown = entries.filter((entry) => {
    if (categoryChoice !== 'all' && entry.categoryId !== categoryChoice) return false;
    if (needle === '') return true;
    return `${entry.title} ${entry.username} ${entry.url}`.toLowerCase().includes(needle);
  });
  if (order === 'az' || order === 'za') {
    const sign = order === 'az' ? 1 : -1;
    return shown.sort((a, b) => sign * collator.compare(a.title, b.title));
  }
  const keyed = shown.map((entry) => ({ entry, time: time_of(entry) }));
  const sign = order === 'oldest' ? 1 : -1;
  keyed.sort((a, b) => {
    if (a.time === b.time) return 0;
    if (Number.isNaN(a.time)) return 1;
    if (Number.isNaN(b.time)) return -1;
    return sign * (a.time - b.time);
  });
  return keyed.map((k) => k.entry);
}

function format_date(value) {
  const date = new Date(value);
  return Number.isNaN(date.getTime()) ? '' : date.toLocaleDateString();
}

function entry_row_html(entry) {
  const id = escape_html(entry.id);
  const locked = entry.hasPassword ? '' : ' disabled';
  const url =
    entry.url !== ''
      ? `<button type="button" class="external-link" data-open-url="${id}">${escape_html(entry.url)}</button>`
      : NO_VALUE;
  return (
    `<div class="row"><div><b>${escape_html(entry.title)}</b></div>` +
    `<div>${escape_html(entry.username)}</div>` +
    `<div class="secret"><span class="secret-value" data-password-value="${id}">${entry.hasPassword ? BULLETS : NO_VALUE}</span> ` +
    `<button type="button" data-copy="${id}"${locked}>⧉</button></div>` +
    `<div>${url}</div>` +
    `<div>${escape_html(format_date(entry.updatedAt))}</div>` +
    `<div><button type="button" data-toggle="${id}" aria-pressed="false"${locked}>◌</button>` +
    `<button type="button" data-edit="${id}">✎</button></div></div>`
  );
}

function find_category(id) {
  return vaultView ? vaultView.categories.find((category) => category.id === id) : undefined;
}

function render_main_view() {
  if (vaultView === null) return;
  if (selectedCategory !== 'all' && !find_category(selectedCategory)) selectedCategory = 'all';
  const searchField = query_one('#search');
  const searchText = searchField ? searchField.value : '';
  const entries = vaultView.entries;
  const shown = select_shown_entries(entries, selectedCategory, searchText, sortOrder);

  const counts = new Map();
  for (const entry of entries) counts.set(entry.categoryId, (counts.get(entry.categoryId) ?? 0) + 1);
  const categoryButtons = vaultView.categories
    .map(
      (category) =>
        `<button type="button" data-cat="${escape_html(category.id)}"${category.id === selectedCategory ? ' class="selected"' : ''}>` +
        `<span>◆ ${escape_html(category_display_name(category))}</span><i>${counts.get(category.id) ?? 0}</i></button>`,
    )
    .join('');
  const heading =
    selectedCategory === 'all'
      ? t('allEntries')
      : escape_html(category_display_name(find_category(selectedCategory)));
  const sortOptions = [
    ['newest', 'sortNewest'],
    ['oldest', 'sortOldest'],
    ['az', 'sortAZ'],
    ['za', 'sortZA'],
  ]
    .map(
      ([value, key]) =>
        `<option value="${value}"${value === sortOrder ? ' selected' : ''}>${t(key)}</option>`,
    )
    .join('');
  // A large vault draws its first rows at once and further slices as the list is scrolled
  // towards its end, so a redraw (every keystroke in the search field) stays quick.
  renderToken += 1;
  stop_row_observer();
  const rows = shown.length
    ? shown.slice(0, FIRST_ROWS).map(entry_row_html).join('')
    : `<p class="empty">${t('noEntries')}</p>`;

  query_one('#app').innerHTML = `<div class="shell">
<aside>
  <div class="logo">◈ <b>${escape_html(product_display_name())}</b></div>
  ${language_select_html()}
  <button type="button" id="cat" class="primary full">＋ ${t('addCategory')}</button>
  <nav>
    <button type="button" data-cat="all"${selectedCategory === 'all' ? ' class="selected"' : ''}><span>▦ ${t('allEntries')}</span><i>${entries.length}</i></button>
    ${categoryButtons}
  </nav>
  <button type="button" id="securityHealthBtn" class="secondary full">◇ ${t('securityHealth')}</button>
  <div class="aside-bottom">
    <div style="display:flex; gap:6px; width:100%">
      <button type="button" id="theme" style="flex:1; padding:6px 8px">◐ ${t('theme')}</button>
      <button type="button" id="infoBtn" style="flex:1; padding:6px 8px">ℹ ${t('aboutBtn')}</button>
      <button type="button" id="lock" style="flex:1; padding:6px 8px">⇥ ${t('lock')}</button>
    </div>
  </div>
</aside>
<section class="main">
  <header>
    <input id="search" type="text" placeholder="${t('searchPlaceholder')}" value="${escape_html(searchText)}">
    <select id="sortSelect" style="width:auto; cursor:pointer">${sortOptions}</select>
    <button type="button" id="import">${t('importBtn')}</button>
    <button type="button" id="export">${t('exportBtn')}</button>
  </header>
  <div class="title">
    <div><h1>${heading}</h1><small>${shown.length}</small></div>
    <button type="button" id="add2" class="primary">＋ ${t('newEntry')} (Ctrl+N)</button>
  </div>
  <div class="table">
    <div class="head"><div>${t('colTitle')}</div><div>${t('colUser')}</div><div>${t('colPass')}</div><div>${t('colUrl')}</div><div>${t('colDate')}</div><div></div></div>
    ${rows}
  </div>
</section>
</div>`;
  bind_main_view_handlers();
  if (shown.length > FIRST_ROWS) append_remaining_rows(shown, renderToken);
}

function append_remaining_rows(shown, token) {
  const table = query_one('.table');
  const scroller = query_one('.main');
  const sentinel = document.createElement('div');
  table.append(sentinel);
  let next = FIRST_ROWS;
  rowObserver = new IntersectionObserver(
    (records) => {
      if (token !== renderToken || vaultView === null || !table.isConnected) {
        stop_row_observer();
        return;
      }
      if (!records.some((record) => record.isIntersecting)) return;
      sentinel.insertAdjacentHTML('beforebegin', shown.slice(next, next + ROW_SLICE).map(entry_row_html).join(''));
      next += ROW_SLICE;
      if (next >= shown.length) {
        stop_row_observer();
        sentinel.remove();
      } else {
        // Observe again, so a sentinel still in view after the slice brings the next one.
        rowObserver.unobserve(sentinel);
        rowObserver.observe(sentinel);
      }
    },
    { root: scroller, rootMargin: '0px 0px 1200px 0px' },
  );
  rowObserver.observe(sentinel);
}

function stop_row_observer() {
  if (rowObserver !== null) {
    rowObserver.disconnect();
    rowObserver = null;
  }
}

function bind_main_view_handlers() {
  bind_language_select();
  const sortSelect = query_one('#sortSelect');
  sortSelect.addEventListener('change', () => {
    sortOrder = sortSelect.value;
    write_storage('kelvora_sort', sortOrder);
    render_main_view();
  });
  for (const button of document.querySelectorAll('nav [data-cat]')) {
    const choice = button.dataset.cat;
    button.addEventListener('click', () => {
      selectedCategory = choice;
      render_main_view();
    });
    if (choice !== 'all') {
      button.addEventListener('contextmenu', (event) => {
        event.preventDefault();
        show_category_menu(event.clientX, event.clientY, choice);
      });
    }
  }
  const search = query_one('#search');
  search.addEventListener('input', () => {
    const text = search.value;
    const start = search.selectionStart;
    const end = search.selectionEnd;
    const direction = search.selectionDirection ?? 'none';
    render_main_view();
    const field = query_one('#search');
    if (!field) return;
    field.value = text;
    field.focus();
    field.setSelectionRange(start, end, direction);
  });
  query_one('#add2').addEventListener('click', () => show_entry_editor(null));
  query_one('#cat').addEventListener('click', add_category_from_prompt);
  query_one('#lock').addEventListener('click', lock_now);
  query_one('#theme').addEventListener('click', () => document.body.classList.toggle('light'));
  query_one('#infoBtn').addEventListener('click', show_about_dialog);
  query_one('#securityHealthBtn').addEventListener('click', show_health_dialog);
  query_one('#import').addEventListener('click', start_import);
  query_one('#export').addEventListener('click', start_export);
  // One listener serves every row's buttons.
  query_one('.table').addEventListener('click', (event) => {
    const button = event.target.closest('button');
    if (!button || button.disabled) return;
    const data = button.dataset;
    if (data.openUrl !== undefined) open_entry_url(data.openUrl);
    else if (data.copy !== undefined) copy_entry_password_with_notice(data.copy);
    else if (data.toggle !== undefined) toggle_password_reveal(data.toggle, button);
    else if (data.edit !== undefined) show_entry_editor(data.edit);
  });
}

async function add_category_from_prompt() {
  const name = ask_text(`${t('addCategory')}:`);
  if (name === null || name === '' || vaultView === null) return;
  const generation = viewGeneration;
  try {
    apply_vault_view(await invoke_command('add_category', { name }), generation);
  } catch (error) {
    show_error(error);
  }
}

function open_entry_url(id) {
  invoke_command('open_entry_url', { id, language: uiLanguage }).catch(show_error);
}

async function copy_entry_password_with_notice(id) {
  try {
    await invoke_command('copy_entry_password', { id });
  } catch (error) {
    show_error(error);
    return;
  }
  show_message(t('copyAlert'));
}

function find_secret_cell(id) {
  for (const cell of document.querySelectorAll('[data-password-value]')) {
    if (cell.dataset.passwordValue === id) return cell;
  }
  return null;
}

async function toggle_password_reveal(id, button) {
  const cell = find_secret_cell(id);
  if (!cell) return;
  if (button.getAttribute('aria-pressed') === 'true') {
    cell.textContent = BULLETS;
    button.textContent = '◌';
    button.setAttribute('aria-pressed', 'false');
    return;
  }
  const generation = viewGeneration;
  let password;
  try {
    password = await invoke_command('reveal_entry_password', { id });
  } catch (error) {
    show_error(error);
    return;
  }
  if (vaultView === null || generation !== viewGeneration || !button.isConnected || !cell.isConnected) {
    password = null;
    return;
  }
  cell.textContent = String(password ?? '');
  password = null;
  button.textContent = '◉';
  button.setAttribute('aria-pressed', 'true');
}

async function start_import() {
  if (vaultView === null) return;
  const generation = viewGeneration;
  try {
    apply_vault_view(await invoke_command('import_file_requested'), generation);
  } catch (error) {
    show_error(error);
  }
}

async function start_export() {
  const json = ask_yes_no('OK = JSON, Cancel = CSV');
  if (vaultView === null) return;
  if (!ask_yes_no(t('plaintextExportWarning'))) return;
  const command = json ? 'export_json_requested' : 'export_csv_requested';
  try {
    await with_master_password(t('exportAuthTitle'), t('confirmAction'), (answer) =>
      invoke_command(command, { password: answer.masterPassword }),
    );
  } catch (error) {
    show_error(error);
  }
}

// ---------------------------------------------------------------------------------------------
// Category menu

function remove_category_menu() {
  if (categoryMenu === null) return;
  clearTimeout(categoryMenu.armTimer);
  document.removeEventListener('click', categoryMenu.onOutside, true);
  document.removeEventListener('contextmenu', categoryMenu.onOutside, true);
  categoryMenu.element.remove();
  categoryMenu = null;
}

function show_category_menu(x, y, id) {
  remove_category_menu();
  const category = find_category(id);
  if (!category) return;
  const element = document.createElement('div');
  element.className = 'context-menu';
  element.setAttribute('style', `position:fixed; left:${Number(x)}px; top:${Number(y)}px; z-index:9999`);
  element.innerHTML =
    `<button type="button" id="ctxEditCat">✎ ${t('editCat')}</button>` +
    `<button type="button" id="ctxDelCat" class="danger">🗑 ${t('delCat')}</button>`;
  document.body.append(element);
  const menu = { element, armTimer: 0, onOutside: null };
  menu.onOutside = (event) => {
    if (!element.contains(event.target)) remove_category_menu();
  };
  menu.armTimer = setTimeout(() => {
    document.addEventListener('click', menu.onOutside, true);
    document.addEventListener('contextmenu', menu.onOutside, true);
  }, 50);
  categoryMenu = menu;
  query_one('#ctxEditCat', element).addEventListener('click', () => {
    remove_category_menu();
    rename_category_from_prompt(category);
  });
  query_one('#ctxDelCat', element).addEventListener('click', () => {
    remove_category_menu();
    delete_category_with_password(category.id);
  });
}

async function rename_category_from_prompt(category) {
  const shown = category_display_name(category);
  const answer = ask_text(t('editCatPrompt'), shown);
  if (answer === null || vaultView === null) return;
  const name = trim_white_space(answer);
  if (name === '' || name === shown) return;
  const generation = viewGeneration;
  try {
    apply_vault_view(await invoke_command('rename_category', { id: category.id, name }), generation);
  } catch (error) {
    show_error(error);
  }
}

async function delete_category_with_password(id) {
  const generation = viewGeneration;
  let view;
  try {
    view = await with_master_password(
      t('reauthTitle'),
      t('confirmDelete'),
      (answer) => invoke_command('delete_category', { id, masterPassword: answer.masterPassword }),
      true,
    );
  } catch (error) {
    show_error(error);
    return;
  }
  if (view === null || !apply_vault_view(view, generation)) return;
  if (selectedCategory === id) selectedCategory = 'all';
  render_main_view();
}

// ---------------------------------------------------------------------------------------------
// Entry editor

function blank_secrets(record) {
  if (!record) return;
  record.password = '';
  record.totpSecret = '';
  record.notes = '';
}

async function show_entry_editor(entryId) {
  if (vaultView === null) return;
  const editing = entryId !== null && entryId !== undefined;
  let detail = null;
  if (editing) {
    const generation = viewGeneration;
    try {
      detail = await invoke_command('get_entry_detail', { id: entryId });
    } catch (error) {
      show_error(error);
      return;
    }
    if (
      vaultView === null ||
      generation !== viewGeneration ||
      !vaultView.entries.some((entry) => entry.id === entryId)
    ) {
      blank_secrets(detail);
      return;
    }
  }
  const categoryOptions = vaultView.categories
    .map(
      (category, index) =>
        `<option value="${escape_html(category.id)}"${(editing ? category.id === detail.categoryId : index === 0) ? ' selected' : ''}>` +
        `${escape_html(category_display_name(category))}</option>`,
    )
    .join('');
  const dialog = create_dialog(
    'modal',
    '',
    `<form method="dialog">
  <header><h2>${t(editing ? 'editEntry' : 'newEntry')}</h2><button type="button" id="modalCloseX">×</button></header>
  <label>Pavadinimas<input name="title" required></label>
  <label>Vartotojo vardas<input name="username"></label>
  <label>Slaptažodis<div style="display:flex; gap:8px">
    <input id="modalPassInput" name="password" required type="password" autocomplete="off" style="flex:1; min-width:0">
    <button type="button" id="modalGenBtn" class="secondary" style="white-space:nowrap">⚄ ${t('generateBtn')}</button>
  </div></label>
  <label>URL<input name="url" type="url"></label>
  <label>Kategorija<select name="categoryId">${categoryOptions}</select></label>
  <label>TOTP Base32 raktas (neprivalomas)<input name="totpSecret" autocomplete="off"></label>
  <label>Pastabos<textarea name="notes"></textarea></label>
  <div class="actions">
    ${editing ? '<button type="button" id="del" class="danger">Ištrinti</button>' : ''}
    <button type="submit" class="primary" value="save">Išsaugoti</button>
  </div>
</form>`,
  );
  const form = query_one('form', dialog);
  const fields = form.elements;
  // Values go in as properties, never as markup or attributes.
  if (editing) {
    for (const name of ['title', 'username', 'password', 'url', 'totpSecret', 'notes']) {
      fields.namedItem(name).value = String(detail[name] ?? '');
    }
  }
  query_one('#modalCloseX', dialog).addEventListener('click', () => {
    dialog.returnValue = '';
    dialog.close();
  });
  query_one('#modalGenBtn', dialog).addEventListener('click', () => {
    show_generator_dialog((password) => {
      if (dialog.isConnected) fields.namedItem('password').value = password;
    });
  });
  if (editing) {
    query_one('#del', dialog).addEventListener('click', () => delete_entry_from_editor(entryId, dialog));
  }
  dialog.addEventListener('close', () => {
    let record = null;
    if (dialog.returnValue === 'save' && vaultView !== null) {
      record = {
        id: editing ? entryId : null,
        title: fields.namedItem('title').value,
        username: fields.namedItem('username').value,
        password: fields.namedItem('password').value,
        url: fields.namedItem('url').value,
        notes: fields.namedItem('notes').value,
        categoryId: fields.namedItem('categoryId').value,
        totpSecret: fields.namedItem('totpSecret').value,
      };
    }
    for (const field of dialog.querySelectorAll('input, textarea')) field.value = '';
    dialog.innerHTML = '';
    dialog.remove();
    blank_secrets(detail);
    detail = null;
    if (record === null) return;
    save_entry(record);
  });
  document.body.append(dialog);
  dialog.showModal();
}

async function save_entry(record) {
  const generation = viewGeneration;
  try {
    apply_vault_view(await invoke_command('add_or_update_entry', { input: record }), generation);
  } catch (error) {
    show_error(error);
  } finally {
    blank_secrets(record);
  }
}

async function delete_entry_from_editor(entryId, dialog) {
  const generation = viewGeneration;
  let view;
  try {
    view = await with_master_password(
      t('reauthTitle'),
      t('confirmDelete'),
      (answer) => invoke_command('delete_entry', { id: entryId, masterPassword: answer.masterPassword }),
      true,
    );
  } catch (error) {
    show_error(error);
    return;
  }
  if (view === null || !apply_vault_view(view, generation)) return;
  if (dialog.isConnected) {
    dialog.returnValue = '';
    dialog.close();
  }
  render_main_view();
}

// ---------------------------------------------------------------------------------------------
// Re-authentication

function ask_master_password(title, confirmLabel, danger) {
  const label = confirmLabel ?? t('confirmAction');
  return new Promise((resolve) => {
    const dialog = create_dialog(
      'modal',
      '',
      `<form id="reauthForm" method="dialog">
  <header><h2>${escape_html(title)}</h2><button type="button" id="reauthClose">×</button></header>
  <label>${t('masterPass')}<input id="reauthPassword" type="password" autocomplete="current-password" required></label>
  ${vaultView && vaultView.requiresKeyfile ? `<small>${t('keyfileNativePrompt')}</small>` : ''}
  <p id="reauthError" class="reauth-error" role="alert"></p>
  <div class="actions">
    <button type="button" id="reauthCancel" class="secondary">${t('cancelBtn')}</button>
    <button type="submit" id="reauthConfirm" class="${danger ? 'danger' : 'primary'}">${escape_html(label)}</button>
  </div>
</form>`,
    );
    const field = query_one('#reauthPassword', dialog);
    let finished = false;
    const finish = (answer) => {
      if (finished) return;
      finished = true;
      field.value = '';
      if (dialog.open) dialog.close();
      dialog.remove();
      resolve(answer);
    };
    query_one('#reauthClose', dialog).addEventListener('click', () => finish(null));
    query_one('#reauthCancel', dialog).addEventListener('click', () => finish(null));
    dialog.addEventListener('cancel', (event) => {
      event.preventDefault();
      finish(null);
    });
    dialog.addEventListener('close', () => finish(null));
    query_one('#reauthForm', dialog).addEventListener('submit', (event) => {
      event.preventDefault();
      if (finished) return;
      query_one('#reauthConfirm', dialog).disabled = true;
      finish({ masterPassword: field.value });
    });
    document.body.append(dialog);
    dialog.showModal();
    field.focus();
  });
}

async function with_master_password(title, confirmLabel, call, danger) {
  const answer = await ask_master_password(title, confirmLabel, danger ?? false);
  if (answer === null) return null;
  if (vaultView === null) {
    answer.masterPassword = '';
    return null;
  }
  try {
    return await call(answer);
  } finally {
    answer.masterPassword = '';
  }
}

// ---------------------------------------------------------------------------------------------
// Generator dialogs. A generated secret lives in a variable and is shown with textContent;
// copying and using read the variable, never the page.

function bits_text(bits) {
  return `${Number(bits).toFixed(1)} bits`;
}

function show_generator_dialog(callback) {
  const dialog = create_dialog(
    'modal generator-modal',
    'max-width:480px; padding:20px',
    `<div style="display:flex; flex-direction:column; gap:12px">
  <h2>${t('genTitle')}</h2>
  <div style="display:flex; gap:8px">
    <button type="button" id="openAdvancedGenerator" class="secondary">${t('advancedGenerator')}</button>
    <button type="button" id="openPassphraseGenerator" class="secondary">${t('passphrase')}</button>
  </div>
  <div style="background:var(--bg-input); padding:12px; border-radius:8px; word-break:break-all; display:flex; gap:8px; align-items:center">
    <span id="genRes" style="font-family:monospace; font-size:1.1em; font-weight:bold; color:#00ff99; flex:1">${EMPTY_RESULT}</span>
    <button type="button" id="genRegenerateBtn">${t('generateBtn')}</button>
    <button type="button" id="genCopyBtn">⧉ ${t('copyBtn')}</button>
  </div>
  <div>${t('genLength')}: <span id="lenVal">24</span></div>
  <input type="range" id="lenRange" min="8" max="256" value="24" style="width:60%">
  <label><input type="checkbox" id="chkUpper" checked> ${t('uppercase')}</label>
  <label><input type="checkbox" id="chkLower" checked> ${t('lowercase')}</label>
  <label><input type="checkbox" id="chkNum" checked> ${t('numbers')}</label>
  <label><input type="checkbox" id="chkSym" checked> ${t('symbols')}</label>
  <div style="border-top:1px solid var(--border); padding-top:10px; display:flex; flex-direction:column; gap:8px">
    <div>${t('bitPresets')}</div>
    <div style="display:flex; gap:8px; flex-wrap:wrap">
      <button type="button" id="btn128" class="secondary">128-bit</button>
      <button type="button" id="btn192" class="secondary">192-bit</button>
      <button type="button" id="btn256" class="secondary">256-bit</button>
    </div>
  </div>
  <div style="font-size:0.85em; color:#aaa; display:flex; justify-content:space-between">
    <span>${t('bitEntropy')}:</span><span id="bitsVal" style="color:#00ff99">0 bits</span>
  </div>
  <div style="display:flex; justify-content:flex-end; gap:10px">
    <button type="button" id="genUseBtn" class="primary">${t('usePassBtn')}</button>
    <button type="button" id="genClose" class="secondary">${t('closeBtn')}</button>
  </div>
</div>`,
  );
  const get = (id) => query_one(`#${id}`, dialog);
  const result = get('genRes');
  const bitsVal = get('bitsVal');
  const lenRange = get('lenRange');
  const lenVal = get('lenVal');
  const classBoxes = ['chkUpper', 'chkLower', 'chkNum', 'chkSym'].map(get);
  const presets = { 128: get('btn128'), 192: get('btn192'), 256: get('btn256') };
  let counter = 0;
  let closed = false;
  let password = null;

  const read_options = () => ({
    length: Number(lenRange.value),
    uppercase: classBoxes[0].checked,
    lowercase: classBoxes[1].checked,
    numbers: classBoxes[2].checked,
    symbols: classBoxes[3].checked,
  });
  const any_class = (options) =>
    options.uppercase || options.lowercase || options.numbers || options.symbols;
  const reset = (text) => {
    password = null;
    result.textContent = EMPTY_RESULT;
    bitsVal.textContent = text ?? '0 bits';
    for (const bits of [128, 192, 256]) presets[bits].textContent = `${bits}-bit`;
  };
  const current = (request) => !closed && request === counter;

  const generate = async () => {
    counter += 1;
    const request = counter;
    const options = read_options();
    lenVal.textContent = String(options.length);
    if (!any_class(options)) {
      reset(t('selectCharacterClass'));
      return;
    }
    password = null;
    result.textContent = EMPTY_RESULT;
    let reply;
    try {
      reply = await invoke_command('generate_password', { options });
    } catch (error) {
      if (current(request)) reset(error_text(error));
      return;
    }
    if (!current(request)) return;
    password = String(reply.password);
    result.textContent = password;
    bitsVal.textContent = bits_text(reply.entropyBits);
    for (const bits of [128, 192, 256]) {
      presets[bits].textContent =
        `${bits}-bit (~${Number(reply[`lengthFor${bits}Bits`])} ${t('charactersShort')})`;
    }
  };

  const apply_preset = async (bits) => {
    counter += 1;
    const request = counter;
    const options = read_options();
    if (!any_class(options)) {
      reset(t('selectCharacterClass'));
      return;
    }
    let info;
    try {
      info = await invoke_command('password_generator_info', { options });
    } catch (error) {
      if (current(request)) reset(error_text(error));
      return;
    }
    if (!current(request)) return;
    const length = Number(info[`lengthFor${bits}Bits`]);
    lenRange.value = String(length);
    lenVal.textContent = String(length);
    generate();
  };

  lenRange.addEventListener('input', generate);
  for (const box of classBoxes) box.addEventListener('change', generate);
  get('genRegenerateBtn').addEventListener('click', generate);
  for (const bits of [128, 192, 256]) presets[bits].addEventListener('click', () => apply_preset(bits));
  get('genCopyBtn').addEventListener('click', async () => {
    if (password === null) return;
    try {
      await invoke_command('copy_secret', { value: password });
    } catch {
      return;
    }
    show_message(t('copyAlert'));
  });
  get('genUseBtn').addEventListener('click', () => {
    if (password === null) return;
    const chosen = password;
    dialog.close();
    callback(chosen);
  });
  get('genClose').addEventListener('click', () => dialog.close());
  get('openAdvancedGenerator').addEventListener('click', () => {
    dialog.close();
    show_extended_generator_dialog('advanced', callback);
  });
  get('openPassphraseGenerator').addEventListener('click', () => {
    dialog.close();
    show_extended_generator_dialog('passphrase', callback);
  });
  dialog.addEventListener('close', () => {
    closed = true;
    password = null;
    result.textContent = '';
    dialog.remove();
  });
  document.body.append(dialog);
  dialog.showModal();
  generate();
}

function show_extended_generator_dialog(mode, callback) {
  const advanced = mode === 'advanced';
  const options_html = advanced
    ? `<div>${t('genLength')}: <span id="extLengthValue">24</span></div>
  <input type="range" id="extLength" min="8" max="256" value="24">
  <label><input type="checkbox" id="extUpper" checked> ${t('uppercase')}</label>
  <label><input type="checkbox" id="extLower" checked> ${t('lowercase')}</label>
  <label><input type="checkbox" id="extNumbers" checked> ${t('numbers')}</label>
  <label><input type="checkbox" id="extSymbols" checked> ${t('symbols')}</label>
  <label style="display:flex; flex-direction:column; gap:4px">${t('customSymbols')}<input id="extCustomSymbols" type="text" maxlength="32" autocomplete="off"></label>
  <label style="display:flex; flex-direction:column; gap:4px">${t('excludeCharacters')}<input id="extExcluded" type="text" maxlength="128" autocomplete="off"></label>
  <label><input type="checkbox" id="extAmbiguous"> ${t('excludeAmbiguous')}</label>
  <label><input type="checkbox" id="extRequire" checked> ${t('requireClasses')}</label>
  <label><input type="checkbox" id="extRepeats"> ${t('avoidRepeats')}</label>`
    : `<label style="display:flex; flex-direction:column; gap:4px">${t('wordCount')}<select id="extWordCount">${[6, 7, 8, 9, 10, 11, 12]
        .map(
          (count) =>
            `<option value="${count}"${count === 8 ? ' selected' : ''}>${count === 8 ? `8 — ${t('recommended')}` : count}</option>`,
        )
        .join('')}</select></label>
  <label style="display:flex; flex-direction:column; gap:4px">${t('separator')}<input id="extSeparator" type="text" maxlength="3" value="-" autocomplete="off"></label>
  <label><input type="checkbox" id="extCapitalize"> ${t('capitalizeWords')}</label>
  <label><input type="checkbox" id="extNumberSuffix"> ${t('numberSuffix')}</label>
  <small>${t('generatedEntropyOnly')}</small>`;
  const dialog = create_dialog(
    'modal generator-modal',
    'max-width:520px; padding:20px',
    `<div style="display:flex; flex-direction:column; gap:12px">
  <h2>${t(advanced ? 'advancedGenerator' : 'passphrase')}</h2>
  <div style="background:var(--bg-input); padding:12px; border-radius:8px; word-break:break-all">
    <span id="extGenResult" style="font-family:monospace; color:#00ff99">${EMPTY_RESULT}</span>
  </div>
  ${options_html}
  <small id="extEntropy">0 bits</small>
  <div style="display:flex; justify-content:flex-end; gap:10px; flex-wrap:wrap">
    <button type="button" id="extGenerate">${t('generateBtn')}</button>
    <button type="button" id="extCopy">⧉ ${t('copyBtn')}</button>
    <button type="button" id="extUse" class="primary">${t('usePassBtn')}</button>
    <button type="button" id="extClose" class="secondary">${t('closeBtn')}</button>
  </div>
</div>`,
  );
  const get = (id) => query_one(`#${id}`, dialog);
  const result = get('extGenResult');
  const entropy = get('extEntropy');
  let closed = false;
  let secret = null;

  const generate = async () => {
    let command;
    let options;
    if (advanced) {
      options = {
        length: Number(get('extLength').value),
        uppercase: get('extUpper').checked,
        lowercase: get('extLower').checked,
        numbers: get('extNumbers').checked,
        symbols: get('extSymbols').checked,
        excludeAmbiguous: get('extAmbiguous').checked,
        requireEveryEnabledClass: get('extRequire').checked,
        customSymbols: get('extCustomSymbols').value,
        excludedCharacters: get('extExcluded').value,
        avoidRepeatedConsecutive: get('extRepeats').checked,
      };
      get('extLengthValue').textContent = String(options.length);
      command = 'generate_advanced_password';
    } else {
      options = {
        wordCount: Number(get('extWordCount').value),
        separator: get('extSeparator').value,
        capitalizeWords: get('extCapitalize').checked,
        numberSuffix: get('extNumberSuffix').checked,
      };
      command = 'generate_passphrase';
    }
    let reply;
    try {
      reply = await invoke_command(command, { options });
    } catch (error) {
      if (closed) return;
      secret = null;
      result.textContent = EMPTY_RESULT;
      entropy.textContent = error_text(error);
      return;
    }
    if (closed) return;
    secret = String(advanced ? reply.password : reply.passphrase);
    result.textContent = secret;
    let line = bits_text(reply.entropyBits);
    if (advanced && reply.entropyEstimate === 'conservativeLowerBound') {
      line += ` (${t('conservativeEntropy')})`;
    }
    entropy.textContent = line;
  };

  get('extGenerate').addEventListener('click', generate);
  get('extCopy').addEventListener('click', () => {
    if (secret === null) return;
    invoke_command('copy_secret', { value: secret }).catch(() => {});
  });
  get('extUse').addEventListener('click', () => {
    if (secret === null) return;
    const chosen = secret;
    dialog.close();
    callback(chosen);
  });
  get('extClose').addEventListener('click', () => dialog.close());
  dialog.addEventListener('close', () => {
    closed = true;
    secret = null;
    result.textContent = '';
    dialog.remove();
  });
  document.body.append(dialog);
  dialog.showModal();
  generate();
}

// ---------------------------------------------------------------------------------------------
// Security health, About and manual

function finding_html(finding) {
  const label = finding.findingType === 'weak' ? t('weak') : finding.findingType === 'reused' ? t('reused') : t('old');
  let line = `${escape_html(finding.username)} · ${escape_html(finding.categoryName)} · ${label}`;
  if (finding.ageDays !== null && finding.ageDays !== undefined) line += ` · ${escape_html(finding.ageDays)} d.`;
  if (finding.reusedGroupSize !== null && finding.reusedGroupSize !== undefined) {
    line += ` · ${escape_html(finding.reusedGroupSize)}`;
  }
  return (
    '<div style="border:1px solid var(--border); border-radius:8px; padding:10px; display:flex; justify-content:space-between; align-items:center; gap:10px">' +
    `<div style="min-width:0; overflow-wrap:anywhere"><b>${escape_html(finding.title)}</b>` +
    `<div style="font-size:0.8rem; color:var(--fg-muted)">${line}</div></div>` +
    `<button type="button" class="secondary" data-health-entry="${escape_html(finding.entryId)}">${t('openEntry')}</button></div>`
  );
}

async function show_health_dialog() {
  const generation = viewGeneration;
  let report;
  try {
    report = await invoke_command('security_health_report');
  } catch (error) {
    show_error(error);
    return;
  }
  // A report that comes back after a lock is not shown over the unlock screen.
  if (vaultView === null || generation !== viewGeneration) return;
  const stat = (value, label) =>
    `<div class="card" style="padding:10px; gap:4px; align-items:center; max-width:none"><b style="font-size:1.8rem">${escape_html(value)}</b><small>${label}</small></div>`;
  const dialog = create_dialog(
    'modal',
    'max-width:760px; padding:22px',
    `<div style="display:flex; flex-direction:column; gap:14px">
  <header style="display:flex; justify-content:space-between; align-items:center"><h2>${t('securityHealth')}</h2><button type="button" id="healthCloseX">×</button></header>
  <div style="display:grid; grid-template-columns:repeat(5, 1fr); gap:8px; text-align:center">
    <div class="card" style="padding:10px; gap:4px; align-items:center; max-width:none"><div><b style="font-size:1.8rem">${escape_html(report.score)}</b><small>/100</small></div></div>
    ${stat(report.entriesWithPassword, t('analyzed'))}
    ${stat(report.weakCount, t('weak'))}
    ${stat(report.reusedEntryCount, t('reused'))}
    ${stat(report.oldCount, t('old'))}
  </div>
  <small>${t('unknownAge')}: ${escape_html(report.unknownAgeCount)}</small>
  <div style="display:flex; gap:8px; flex-wrap:wrap">
    <button type="button" data-health-filter="all">${t('allFindings')}</button>
    <button type="button" data-health-filter="weak">${t('weak')}</button>
    <button type="button" data-health-filter="reused">${t('reused')}</button>
    <button type="button" data-health-filter="old">${t('old')}</button>
  </div>
  <div id="healthFindings" style="display:flex; flex-direction:column; gap:8px; max-height:48vh; overflow-y:auto"></div>
  <div style="display:flex; justify-content:flex-end"><button type="button" id="healthClose" class="secondary">${t('closeBtn')}</button></div>
</div>`,
  );
  const list = query_one('#healthFindings', dialog);
  const show_filter = (filter) => {
    const findings = (report?.findings ?? []).filter(
      (finding) => filter === 'all' || finding.findingType === filter,
    );
    list.innerHTML = findings.length
      ? findings.map(finding_html).join('')
      : `<p class="empty">${t('noFindings')}</p>`;
  };
  for (const button of dialog.querySelectorAll('[data-health-filter]')) {
    button.addEventListener('click', () => show_filter(button.dataset.healthFilter));
  }
  list.addEventListener('click', (event) => {
    const button = event.target.closest('[data-health-entry]');
    if (!button) return;
    const entryId = button.dataset.healthEntry;
    dialog.close();
    show_entry_editor(entryId);
  });
  query_one('#healthCloseX', dialog).addEventListener('click', () => dialog.close());
  query_one('#healthClose', dialog).addEventListener('click', () => dialog.close());
  dialog.addEventListener('close', () => {
    report = null;
    dialog.remove();
  });
  document.body.append(dialog);
  dialog.showModal();
  show_filter('all');
}

function about_line(label, value) {
  return `<div style="display:flex; justify-content:space-between; gap:12px"><span style="color:var(--fg-muted)">${label}:</span><b>${value}</b></div>`;
}

function show_about_dialog() {
  if (buildInfo === null) return;
  const dialog = create_dialog(
    'modal',
    'max-width:420px; padding:24px',
    `<div style="display:flex; flex-direction:column; align-items:center; text-align:center; gap:12px">
  <div style="font-size:3rem; color:var(--primary)">◈</div>
  <h2>${escape_html(buildInfo.productName)}</h2>
  <p style="color:var(--fg-muted)">${t('subTitle')}</p>
  <hr style="width:100%">
  <div style="background:var(--bg-input); padding:12px; border-radius:8px; font-size:0.85rem; width:100%; display:flex; flex-direction:column; gap:6px">
    ${about_line(t('version'), escape_html(buildInfo.version))}
    ${about_line(t('distribution'), buildInfo.distributionMode === 'Portable' ? t('portable') : t('installed'))}
    ${about_line(t('architecture'), escape_html(buildInfo.architecture))}
    ${about_line(t('releaseDate'), RELEASE_DATE)}
  </div>
  <button type="button" id="openManualBtn" class="primary full">${t('instructionsBtn')}</button>
  <button type="button" id="infoClose" class="secondary">${t('closeBtn')}</button>
</div>`,
  );
  query_one('#openManualBtn', dialog).addEventListener('click', () => {
    dialog.close();
    dialog.remove();
    show_manual_dialog();
  });
  query_one('#infoClose', dialog).addEventListener('click', () => {
    dialog.close();
    dialog.remove();
  });
  dialog.addEventListener('close', () => dialog.remove());
  document.body.append(dialog);
  dialog.showModal();
}

function show_manual_dialog() {
  const dialog = create_dialog(
    'modal',
    'max-width:650px; max-height:80vh; padding:24px',
    `<div style="display:flex; flex-direction:column; gap:16px; max-height:calc(80vh - 48px)">
  <header style="display:flex; justify-content:space-between; align-items:center; padding-bottom:10px; border-bottom:1px solid var(--border)">
    <h2>${t('instructionsBtn')}</h2><button type="button" id="manCloseX" style="border:none; background:transparent">×</button>
  </header>
  <div style="font-size:0.88rem; line-height:1.5; overflow-y:auto; display:flex; flex-direction:column; gap:10px">${manual_html(uiLanguage)}</div>
  <footer style="display:flex; justify-content:flex-end; padding-top:10px; border-top:1px solid var(--border)">
    <button type="button" id="manClose" class="primary">${t('closeBtn')}</button>
  </footer>
</div>`,
  );
  for (const id of ['#manCloseX', '#manClose']) {
    query_one(id, dialog).addEventListener('click', () => {
      dialog.close();
      dialog.remove();
    });
  }
  dialog.addEventListener('close', () => dialog.remove());
  document.body.append(dialog);
  dialog.showModal();
}

// ---------------------------------------------------------------------------------------------
// Keyboard shortcuts and start

function on_shortcut_key(event) {
  if (vaultView === null) return;
  const key = event.key;
  if (event.ctrlKey && (key === 'n' || key === 'N')) {
    event.preventDefault();
    show_entry_editor(null);
  } else if (event.ctrlKey && (key === 'f' || key === 'F')) {
    event.preventDefault();
    const search = query_one('#search');
    if (search) search.focus();
  } else if (key === 'Escape' && document.activeElement && document.activeElement.id === 'search') {
    document.activeElement.blur();
  }
}

async function start_front_end() {
  for (const type of ['mousemove', 'mousedown', 'keydown']) {
    window.addEventListener(type, on_user_activity, { capture: true, passive: true });
  }
  window.addEventListener('keydown', on_shortcut_key);
  try {
    buildInfo = await invoke_command('get_build_info');
    if (buildInfo && typeof buildInfo.productName === 'string' && buildInfo.productName !== '') {
      document.title = buildInfo.productName;
    }
  } catch (error) {
    buildInfo = null;
    show_error(error);
  }
  show_auth_screen();
}

start_front_end();
